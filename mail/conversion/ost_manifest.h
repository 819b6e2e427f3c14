// The manifest of one chunk of an OST-to-PST conversion: the folders with e-mail below the
// start folder, the chunk's messages as JSON objects, and one data file per attachment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "mail/pff/libpff_api.h"

class GuardedPffCalls;

namespace brantic {

// Asked for every e-mail with its folder path (empty for the start folder) and its index among
// the folder's items; true leaves the message out.
using MessageSkipFilter = std::function<bool(const std::wstring& folderPath, std::int32_t itemIndex)>;

// One pass over the mailbox. Every e-mail the filter keeps gets the next message number, the
// same in every pass; only the numbers in [chunkStart, chunkEnd) are written.
struct ManifestPass {
  GuardedPffCalls& calls;
  std::uint64_t mailboxFileSize = 0;
  std::filesystem::path attachmentFolder;
  bool includeImages = true;
  std::int32_t maximum = 0;  // below 1: no limit
  std::int32_t chunkStart = 0;
  std::int32_t chunkEnd = 0;
  const MessageSkipFilter* skipFilter = nullptr;
  std::ostream& out;
  std::int32_t numbered = 0;  // message numbers given so far
  std::int32_t written = 0;   // message objects written
};

// The whole document for the start folder.
void WriteManifest(ManifestPass& pass, LibpffItem* startFolder);
// One message object; attachments go to "m%05d_a%03d.bin" files of the attachment folder.
void WriteMessageJson(ManifestPass& pass, LibpffItem* message, std::int32_t number);
// The "attachments" key and its array.
void WriteAttachmentsJson(ManifestPass& pass, LibpffItem* message, std::int32_t number);
// One folder object (nothing when it has no e-mail below it or the maximum is reached);
// returns the message objects written for it and its subtree.
std::int32_t WriteFolderJson(ManifestPass& pass, LibpffItem* folder, bool& first, const std::wstring& parentPath);

}  // namespace brantic
