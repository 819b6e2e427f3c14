// The JSON manifest of folders and messages that the conversion hands to the writer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "tools/pst_writer/mail_model.h"

namespace pstwriter {

// What a manifest's reading hands over, in the manifest's order. Folder handles are the
// visitor's own; the root folder has the handle given to StreamManifest.
struct ManifestVisitor {
  // A folder (named "Folder" when its name is empty) below `parent`; returns its handle.
  std::function<size_t(size_t parent, const std::string& name)> onFolder;
  // A message of the folder; attachments name their data files in `dataFile`.
  std::function<void(size_t folder, MailMessage& message)> onMessage;
};

// Reads the manifest and hands each message over as soon as its object ends, so a manifest of
// any size is never held whole. A folder whose name follows its first message or sub-folder
// is handed over whole at its end. An attachment holds a data file ("path") or an attached
// message ("message", nested at most 8 deep). Throws PstWriteError with a one-line reason;
// what was handed over before stays handed over.
void StreamManifest(const std::filesystem::path& path, size_t root, const ManifestVisitor& visitor);

// "YYYY-MM-DDTHH:MM:SSZ" as a FILETIME; 0 for any other text.
uint64_t ParseIsoUtc(const std::string& text);

// Reads the data files of the message's attachments (and of its attached messages).
void LoadAttachmentFiles(MailMessage& message);

}  // namespace pstwriter
