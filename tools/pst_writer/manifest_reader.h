// The JSON manifest of folders and messages that the conversion hands to the writer.
#pragma once

#include <filesystem>
#include <string>

#include "tools/pst_writer/mail_model.h"

namespace pstwriter {

// The manifest's root: its messages and folders. Attachments name their data files in
// `dataFile`; nothing is read from them here. Throws PstWriteError with a one-line reason.
MailFolder ReadManifest(const std::filesystem::path& path);

// "YYYY-MM-DDTHH:MM:SSZ" as a FILETIME; 0 for any other text.
uint64_t ParseIsoUtc(const std::string& text);

// Reads the data files of the message's attachments (and of its attached messages).
void LoadAttachmentFiles(MailMessage& message);

}  // namespace pstwriter
