// The manifest of an OST-to-PST conversion, written in one pass: the folders with e-mail
// below the start folder, their messages as JSON objects and one data file per attachment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "mail/conversion/left_out_items.h"
#include "mail/conversion/manifest_message.h"
#include "mail/pff/libpff_api.h"

class GuardedPffCalls;
namespace ndb {
class NdbFile;
struct FolderSummary;
}

namespace brantic {

// Asked for every e-mail with its folder path (empty for the start folder) and its index among
// the folder's items; true leaves the message out.
using MessageSkipFilter = std::function<bool(const std::wstring& folderPath, std::int32_t itemIndex)>;

struct ManifestPass {
  GuardedPffCalls& calls;
  // The library's open file, asked for when a message is read through the library by its
  // identifier; null when it cannot be had.
  std::function<LibpffFile*()> libraryFile;
  // Messages are read here when given; a message whose data it finds damaged is counted in
  // leftOut and left out, the library reads one it refuses for another reason (found by its
  // identifier) and every message without it.
  const ndb::NdbFile* nodeDatabase = nullptr;
  std::uint64_t mailboxFileSize = 0;
  ManifestFiles& files;
  std::int32_t maximum = 0;  // below 1: no limit
  const MessageSkipFilter* skipFilter = nullptr;
  std::ostream& out;
  int outError = 0;                  // errno of the first write to out that failed, when known
  std::int32_t written = 0;          // message objects written
  std::int32_t libraryMessages = 0;  // of them, read through the library
  LeftOutItems leftOut{};            // items the walk met that are not e-mail, parts of e-mail left out
};

// The whole document for the start folder of the library's folder tree; each message is read
// once. Folders without e-mail below them are left out.
void WriteManifest(ManifestPass& pass, LibpffItem* startFolder);
// The same over the node database's folder tree (ListFolderTree of pass.nodeDatabase), from
// the folder FindMailRoot would start at, so the library's file is opened only for a message
// the node database refuses.
void WriteManifestFromNodeDatabase(ManifestPass& pass, const std::vector<ndb::FolderSummary>& tree);

}  // namespace brantic
