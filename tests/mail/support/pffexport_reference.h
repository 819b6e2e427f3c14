// What Debian's pffexport (pff-tools) sees in a mailbox: its folders in walk order and the
// list fields of its e-mail items, read back from its log and its export folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ReferenceFolder {
  std::string name;
  std::filesystem::path folder;        // its export folder
  std::filesystem::path parentFolder;  // the export folder of its parent
  int ordinal = 0;
  uint32_t identifier = 0;
  int items = 0;  // sub-messages of every kind
};

struct ReferenceMail {
  std::filesystem::path parentFolder;
  std::filesystem::path exportFolder;  // where its message text, headers and attachments went
  int position = 0;
  uint32_t identifier = 0;
  std::string subject;
  std::string senderName;
  std::string senderAddress;
  // The stored display-to text (0x0E04) when the values were dumped, else the To
  // recipients' display names joined by "; ", which is what it usually holds.
  std::string displayTo;
  uint32_t size = 0;
  uint64_t deliveryTime = 0;  // delivery time, else client submit time, as a FILETIME
  bool hasAttachments = false;
  int attachmentCount = 0;
  std::vector<std::filesystem::path> attachmentFiles;  // the attachments exported as files
};

struct PffexportReference {
  std::filesystem::path rootFolder;      // the export folder of the root folder
  int rootItems = 0;                     // sub-messages of the root folder
  std::vector<ReferenceFolder> folders;  // below the root, in walk order
  std::vector<ReferenceMail> mails;      // in walk order
};

// Exports `mailbox` into `scratch` with pffexport and reads the result back; nothing when
// pffexport is not installed or fails. `dumpValues` adds a second run that dumps every
// item's values (slow on mailboxes with many calendar items).
std::optional<PffexportReference> ReadWithPffexport(const std::filesystem::path& mailbox,
                                                    const std::filesystem::path& scratch,
                                                    bool dumpValues);

}  // namespace testsupport
