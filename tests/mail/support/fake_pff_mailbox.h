// A mailbox held in memory behind a fake libpff table, for the archive's failure, damage and
// locking cases.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mail/pff/libpff_api.h"
#include "mail/pff/libpff_loader.h"

namespace testsupport {

// A folder of FakeMailbox::folders or one of its messages: an item outside the folder tree
// (one that no folder lists as a sub-folder), or the message an attachment holds.
struct FakeItemRef {
  int folder = 0;
  int message = -1;  // -1 for the folder itself
};

struct FakeAttachment {
  std::map<uint32_t, std::string> strings;  // by property identifier (name, MIME type, content id)
  std::string data;                         // the bytes the library delivers
  std::optional<uint64_t> declaredSize;     // the size the file claims; the data's size when unset
  int type = 'd';  // libpff's attachment type: 'd' data, 'i' an attached item
  bool unopenable = false;
  bool sizeFails = false;
  // A hardware fault inside the library on the read after the last delivered byte.
  bool faultAfterData = false;
  // The message an attached item holds (libpff_attachment_get_item); none when unset.
  std::optional<FakeItemRef> attachedItem;
};

// One row of a message's recipient table.
struct FakeRecipient {
  std::map<uint32_t, std::string> strings;  // by entry type
  std::optional<uint32_t> recipientType;
  std::string recordKey;  // empty: no record key entry
};

struct FakeMessage {
  uint8_t type = 11;  // e-mail
  uint32_t identifier = 0;
  std::string listedClass;  // the class the folder's contents table lists; empty: none
  std::map<uint32_t, std::string> strings;  // by property identifier
  std::map<uint32_t, uint32_t> integers;
  std::map<uint32_t, uint64_t> times;
  std::map<uint32_t, std::string> binaries;  // binary entries by property identifier
  std::string htmlBody;   // empty: the message has none
  std::string plainBody;  // empty: the message has none
  int attachments = 0;  // the count the library gives when attachmentItems is empty
  std::vector<FakeAttachment> attachmentItems;
  bool unopenable = false;
  std::optional<uint32_t> parentIdentifier;  // the folder's identifier when unset
  std::optional<std::vector<FakeRecipient>> recipients;  // no recipient table when unset
  uint64_t zeroFilledBlocksOnBodyRead = 0;  // blocks the library zero-fills reading a body
  bool faultOnPlainBody = false;  // a hardware fault when the plain-text body is read
};

struct FakeFolder {
  std::string name;
  uint32_t identifier = 0;
  std::vector<int> subFolders;  // indices into FakeMailbox::folders
  std::vector<FakeMessage> messages;
  bool unopenable = false;           // opening it as a sub-folder fails
  std::size_t declaredNameSize = 0;  // when not 0, the name size the file claims
  // A hardware fault inside the library when its sub-folders are counted or its name read.
  bool faultOnSubFolderCount = false;
  bool subFolderCountFails = false;  // the count call fails without a fault
  bool faultOnName = false;
  uint32_t parentIdentifier = 0;  // what the folder's item reports as its parent
};

struct FakeMailbox {
  std::vector<FakeFolder> folders = {FakeFolder{}};  // [0] is the root
  bool initializeFails = false;
  bool openFails = false;
  std::string openErrorText;  // the library's text for a failed open; empty for none
  int signature = 1;          // 1 mailbox, 0 not, -1 error
  bool corrupted = false;
  bool noRoot = false;
  int orphanItems = 0;  // the orphan count when `orphans` is empty
  std::vector<FakeItemRef> orphans;
  std::vector<FakeItemRef> recovered;  // what the recovery scan finds
  int recoveryScanResult = 1;
  bool faultInRecoveryScan = false;
  bool recoveryScanWaitsForAbort = false;  // the scan runs until libpff is asked to abort
  uint64_t recoveryScanTotal = 0;          // the progress the library reports: total
  uint64_t zeroFilledBlocks = 0;
};

// Appends a folder under `parent` and returns its index.
int AddFolder(FakeMailbox& mailbox, int parent, std::string name, uint32_t identifier);

// Counts of what the archive did with the fake library.
struct FakeLibpffCounters {
  std::atomic<int> liveItems{0};
  std::atomic<int> liveFiles{0};
  std::atomic<int> subMessageCounts{0};  // libpff_folder_get_number_of_sub_messages calls
  std::atomic<int> messageTypeReads{0};  // libpff_item_get_type calls on messages
  std::atomic<int> dataReads{0};         // libpff_attachment_data_read_buffer calls
  std::atomic<bool> faultRaised{false};
  std::atomic<int> callsAfterFault{0};  // calls of any entry after the fault
  std::atomic<bool> abortSignaled{false};
};

// Puts the fake table over `mailbox` in place for its lifetime. `adjust` may clear optional
// entries of the table before it is installed.
class FakeLibpff {
 public:
  explicit FakeLibpff(FakeMailbox& mailbox, const std::function<void(LibpffApi&)>& adjust = {});
  ~FakeLibpff();
  FakeLibpff(const FakeLibpff&) = delete;
  FakeLibpff& operator=(const FakeLibpff&) = delete;

  FakeLibpffCounters& counters();
  // Makes the named entry ("libpff_folder_get_sub_message") fault on its call after the
  // next `skipCalls` calls of it; once.
  void FaultOnCall(std::string entryName, int skipCalls = 0);

 private:
  std::optional<LibpffApiOverride> override_;
};

}  // namespace testsupport
