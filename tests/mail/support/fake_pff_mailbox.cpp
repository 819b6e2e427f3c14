/*
 * Stands in for the libpff function table with entries that answer from an in-memory FakeMailbox.
 * Item handles are heap FakeItem records cast to LibpffItem*. They hold indices into the mailbox's
 * folders, messages and attachments, plus flags for tables and the tree root. All entries share
 * the globals set by one live FakeLibpff: the mailbox, the counters, the set of open items and the
 * pending fault. FakeLibpff builds the table, lets the test adjust it, and wraps every entry with
 * ObserveCall so that a chosen call can fault. It then installs the table until it is destroyed.
 */
#include "tests/mail/support/fake_pff_mailbox.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <mutex>
#include <set>

#include "mail/pff/message_property_ids.h"
#include "tests/mail/support/libpff_call_trap.h"

namespace testsupport {
namespace {

struct FakeItem {
  int folder = -1;
  int message = -1;     // -1 for the folder itself
  int attachment = -1;  // -1 for the message itself
  bool contentsTable = false;  // the folder's contents table rather than the folder
  bool recipientTable = false;  // the message's recipient table rather than the message
  bool itemTreeRoot = false;    // the root of the item tree, above the root folder
  // A per-handle position for ReadData, so each attachment item opened reads from the start of the
  // data.
  std::size_t readOffset = 0;
};

// The mailbox behind the installed table; one at a time.
FakeMailbox* activeMailbox = nullptr;
// Allocated by FakeLibpff's constructor and deleted by its destructor; every entry dereferences
// it, so entries run only while a FakeLibpff exists.
FakeLibpffCounters* activeCounters = nullptr;

// A non-null error the fake hands out for a failed open.
LibpffError* const kOpenError = reinterpret_cast<LibpffError*>(&activeMailbox);

// Every item handed out and not yet freed; what a faulted walk leaves behind is freed when
// the fake goes.
std::mutex itemsMutex;
// Insertions and removals happen under itemsMutex; the destructor deletes whatever is left.
std::set<FakeItem*> openItems;

// Each handle adds one to liveItems and is taken back by FreeItem; the fixture's teardown expects
// the count back at zero. The flags of the new FakeItem start false and readOffset starts at 0.
LibpffItem* NewItem(int folder, int message = -1, int attachment = -1) {
  auto* item = new FakeItem{folder, message, attachment};
  std::lock_guard<std::mutex> lock(itemsMutex);
  openItems.insert(item);
  ++activeCounters->liveItems;
  return reinterpret_cast<LibpffItem*>(item);
}

// Valid only for handles made by NewItem.
FakeItem& ItemOf(LibpffItem* item) { return *reinterpret_cast<FakeItem*>(item); }
// at() throws std::out_of_range on an index outside the mailbox instead of reading past it.
FakeFolder& FolderOf(LibpffItem* item) { return activeMailbox->folders.at(ItemOf(item).folder); }
FakeMessage& MessageOf(LibpffItem* item) {
  return FolderOf(item).messages.at(ItemOf(item).message);
}
FakeAttachment& AttachmentOf(LibpffItem* item) {
  return MessageOf(item).attachmentItems.at(ItemOf(item).attachment);
}
// The string properties of a message or an attachment item.
const std::map<uint32_t, std::string>& StringsOf(LibpffItem* item) {
  // A negative attachment index marks a message item, so its own strings are used.
  return ItemOf(item).attachment < 0 ? MessageOf(item).strings : AttachmentOf(item).strings;
}


// What a damaged file does to the library: a write to memory that is not writable.
void Fault() {
  // The page is mapped once with no access. faultRaised is set before the write, so the counters
  // record the fault before the write raises a segmentation fault. The volatile write cannot be
  // dropped by the compiler.
  static void* const page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  activeCounters->faultRaised = true;
  *static_cast<volatile int*>(page) = 1;
}

// The entry that faults on its next call once `faultSkip` more calls of it went through.
std::string faultingEntry;
// A count of calls still allowed through before the named entry faults.
int faultSkip = 0;

void ObserveCall(const char* entryName) {
  // Every wrapped call after a fault is counted, whatever its name.
  if (activeCounters->faultRaised) ++activeCounters->callsAfterFault;
  if (faultingEntry.empty() || faultingEntry != entryName) return;
  // With skip 2, the first two matching calls decrement it to 1 and then 0 and pass, and the third
  // faults. Clearing the name makes the fault happen once only.
  if (faultSkip-- > 0) return;
  faultingEntry.clear();
  Fault();
}

int Initialize(LibpffFile** file, LibpffError**) {
  // A failed initialize hands out no file and does not count one.
  if (activeMailbox->initializeFails) return -1;
  ++activeCounters->liveFiles;
  *file = reinterpret_cast<LibpffFile*>(activeMailbox);
  return 1;
}

int FreeFile(LibpffFile** file, LibpffError**) {
  --activeCounters->liveFiles;
  *file = nullptr;
  return 1;
}

int OpenFile(LibpffFile*, const char*, int, LibpffError** error) {
  // The path and flags are ignored.
  if (!activeMailbox->openFails) return 1;
  // The error is set only when there is text for ErrorText to give, so a failed open with empty
  // text returns -1 and leaves the error untouched.
  if (!activeMailbox->openErrorText.empty()) *error = kOpenError;
  return -1;
}

int CloseFile(LibpffFile*, LibpffError**) {
  return 0;
}

int RootFolder(LibpffFile*, LibpffItem** root, LibpffError**) {
  // The root folder is always folder index 0.
  if (activeMailbox->noRoot) return -1;
  *root = NewItem(0);
  return 1;
}

int FreeItem(LibpffItem** item, LibpffError**) {
  {
    std::lock_guard<std::mutex> lock(itemsMutex);
    // Removed from the open set before deletion, so the destructor will not delete it a second
    // time.
    openItems.erase(&ItemOf(*item));
  }
  delete &ItemOf(*item);
  --activeCounters->liveItems;
  *item = nullptr;
  return 1;
}

int ItemType(LibpffItem* item, uint8_t* type, LibpffError**) {
  const FakeItem& fake = ItemOf(item);
  // Only handles with a message and no attachment count toward messageTypeReads, recipient tables
  // included; folders and contents tables report 14, and attachment items report 1.
  if (fake.message >= 0 && fake.attachment < 0) ++activeCounters->messageTypeReads;
  *type = fake.message < 0 ? 14 : fake.attachment >= 0 ? 1 : MessageOf(item).type;
  return 1;
}

int NameSize(LibpffItem* item, std::size_t* size, LibpffError**) {
  const FakeFolder& folder = FolderOf(item);
  // The fault comes before any size is reported.
  if (folder.faultOnName) Fault();
  if (folder.name.empty() && folder.declaredNameSize == 0) return 0;
  *size = folder.declaredNameSize != 0 ? folder.declaredNameSize : folder.name.size() + 1;
  return 1;
}

int Name(LibpffItem* item, uint8_t* name, std::size_t size, LibpffError**) {
  const std::string& text = FolderOf(item).name;
  // The buffer must hold the text and its NUL.
  if (size < text.size() + 1) return -1;
  std::memcpy(name, text.c_str(), text.size() + 1);
  return 1;
}

int SubFolderCount(LibpffItem* item, int* count, LibpffError**) {
  // The fault is checked before the failure flag, so a folder with both faults.
  if (FolderOf(item).faultOnSubFolderCount) Fault();
  if (FolderOf(item).subFolderCountFails) return -1;
  *count = static_cast<int>(FolderOf(item).subFolders.size());
  return 1;
}

int SubFolder(LibpffItem* item, int index, LibpffItem** subFolder, LibpffError**) {
  const std::vector<int>& subFolders = FolderOf(item).subFolders;
  // Out of range or unopenable, no handle is made and liveItems is unchanged.
  if (index < 0 || index >= static_cast<int>(subFolders.size())) return -1;
  const int folder = subFolders[index];
  if (activeMailbox->folders.at(folder).unopenable) return -1;
  *subFolder = NewItem(folder);
  return 1;
}

int SubMessageCount(LibpffItem* item, int* count, LibpffError**) {
  // This counts every call, so tests can see how often a folder's messages were counted.
  ++activeCounters->subMessageCounts;
  *count = static_cast<int>(FolderOf(item).messages.size());
  return 1;
}

int SubMessage(LibpffItem* item, int index, LibpffItem** message, LibpffError**) {
  const std::vector<FakeMessage>& messages = FolderOf(item).messages;
  if (index < 0 || index >= static_cast<int>(messages.size()) || messages[index].unopenable)
    return -1;
  *message = NewItem(ItemOf(item).folder, index);
  return 1;
}

int ContentsTable(LibpffItem* item, LibpffItem** table, LibpffError**) {
  *table = NewItem(ItemOf(item).folder);
  // A separate handle for the same folder; it counts as a live item and must be freed like any
  // other.
  ItemOf(*table).contentsTable = true;
  return 1;
}

// The message class the contents table lists in the row of a sub-message position.
const std::string* ListedClass(LibpffItem* item, int row, uint32_t property) {
  // Only a contents table answers, and only for the message class property. A message with an
  // empty listedClass reports it as absent.
  if (!ItemOf(item).contentsTable || property != brantic::kPropertyMessageClass) return nullptr;
  const std::vector<FakeMessage>& messages = FolderOf(item).messages;
  if (row < 0 || row >= static_cast<int>(messages.size()) || messages[row].listedClass.empty())
    return nullptr;
  return &messages[row].listedClass;
}

// A string entry of a recipient table row.
const std::string* RecipientString(LibpffItem* item, int row, uint32_t property) {
  if (!ItemOf(item).recipientTable) return nullptr;
  // Recipient table handles come only from Recipients, which makes them only when recipients is
  // set.
  const std::vector<FakeRecipient>& rows = *MessageOf(item).recipients;
  if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
  const auto found = rows[row].strings.find(property);
  return found == rows[row].strings.end() ? nullptr : &found->second;
}

const std::string* RowText(LibpffItem* item, int row, uint32_t property) {
  // Table rows go to the recipient strings, and any other handle to the listed message class.
  return ItemOf(item).recipientTable ? RecipientString(item, row, property)
                                     : ListedClass(item, row, property);
}

int RowStringSize(LibpffItem* item, int row, uint32_t property, std::size_t* size, uint8_t,
                  LibpffError**) {
  const std::string* text = RowText(item, row, property);
  // An absent entry returns 0 and leaves size untouched.
  if (text == nullptr) return 0;
  *size = text->size() + 1;
  return 1;
}

int RowString(LibpffItem* item, int row, uint32_t property, uint8_t* value, std::size_t size,
              uint8_t, LibpffError**) {
  const std::string* text = RowText(item, row, property);
  // An absent entry or a buffer without room for the NUL gives -1.
  if (text == nullptr || size < text->size() + 1) return -1;
  std::memcpy(value, text->c_str(), text->size() + 1);
  return 1;
}

int AttachmentCount(LibpffItem* item, int* count, LibpffError**) {
  const FakeMessage& message = MessageOf(item);
  *count = message.attachmentItems.empty() ? message.attachments
                                           : static_cast<int>(message.attachmentItems.size());
  return 1;
}

int Attachment(LibpffItem* item, int index, LibpffItem** attachment, LibpffError**) {
  const std::vector<FakeAttachment>& attachments = MessageOf(item).attachmentItems;
  // Out of range or unopenable indices make no handle.
  if (index < 0 || index >= static_cast<int>(attachments.size()) || attachments[index].unopenable)
    return -1;
  *attachment = NewItem(ItemOf(item).folder, ItemOf(item).message, index);
  return 1;
}

int AttachmentType(LibpffItem* item, int* type, LibpffError**) {
  *type = AttachmentOf(item).type;
  return 1;
}

int AttachedItem(LibpffItem* item, LibpffItem** attached, LibpffError**) {
  const std::optional<FakeItemRef>& ref = AttachmentOf(item).attachedItem;
  // No reference means the attachment has no item to open.
  if (!ref) return -1;
  *attached = NewItem(ref->folder, ref->message);
  return 1;
}

int DataSize(LibpffItem* item, uint64_t* size, LibpffError**) {
  const FakeAttachment& attachment = AttachmentOf(item);
  if (attachment.sizeFails) return -1;
  *size = attachment.declaredSize.value_or(attachment.data.size());
  return 1;
}

ssize_t ReadData(LibpffItem* item, uint8_t* buffer, std::size_t size, LibpffError**) {
  ++activeCounters->dataReads;
  const FakeAttachment& attachment = AttachmentOf(item);
  std::size_t& offset = ItemOf(item).readOffset;
  // At the end, the read returns 0, and faultAfterData faults on this read just after the last
  // byte. Five bytes read with a 4-byte buffer give 4, then 1, then this.
  if (offset >= attachment.data.size()) {
    if (attachment.faultAfterData) Fault();
    return 0;
  }
  const std::size_t count = std::min(size, attachment.data.size() - offset);
  std::memcpy(buffer, attachment.data.data() + offset, count);
  offset += count;
  return static_cast<ssize_t>(count);
}

int StringSize(LibpffItem* item, uint32_t property, std::size_t* size, LibpffError**) {
  const auto& strings = StringsOf(item);
  const auto found = strings.find(property);
  // An absent property returns 0 and leaves size untouched.
  if (found == strings.end()) return 0;
  *size = found->second.size() + 1;
  return 1;
}

int String(LibpffItem* item, uint32_t property, uint8_t* value, std::size_t size, LibpffError**) {
  // at() throws std::out_of_range for a property the item does not have.
  const std::string& text = StringsOf(item).at(property);
  if (size < text.size() + 1) return -1;
  std::memcpy(value, text.c_str(), text.size() + 1);
  return 1;
}

const std::string* RecordKey(LibpffItem* item, int row, uint32_t property) {
  // Only recipient tables answer, and only for this one property id; an empty key counts as
  // absent.
  if (!ItemOf(item).recipientTable || property != 0x0FF9) return nullptr;
  const std::vector<FakeRecipient>& rows = *MessageOf(item).recipients;
  if (row < 0 || row >= static_cast<int>(rows.size()) || rows[row].recordKey.empty())
    return nullptr;
  return &rows[row].recordKey;
}

// A binary entry: a record key of a recipient row, or an entry of the message itself.
const std::string* BinaryEntry(LibpffItem* item, int row, uint32_t property) {
  const FakeItem& fake = ItemOf(item);
  if (fake.recipientTable) return RecordKey(item, row, property);
  // A message's own binaries answer only on row 0 of a plain message handle; folders, attachments
  // and contents tables get nothing.
  if (fake.message < 0 || fake.attachment >= 0 || fake.contentsTable || row != 0) return nullptr;
  const auto found = MessageOf(item).binaries.find(property);
  return found == MessageOf(item).binaries.end() ? nullptr : &found->second;
}

int BinarySize(LibpffItem* item, int row, uint32_t property, std::size_t* size, uint8_t,
               LibpffError**) {
  const std::string* key = BinaryEntry(item, row, property);
  if (key == nullptr) return 0;
  *size = key->size();
  return 1;
}

int Binary(LibpffItem* item, int row, uint32_t property, uint8_t* data, std::size_t size, uint8_t,
           LibpffError**) {
  const std::string* key = BinaryEntry(item, row, property);
  if (key == nullptr || size < key->size()) return -1;
  std::memcpy(data, key->data(), key->size());
  return 1;
}

int Recipients(LibpffItem* item, LibpffItem** table, LibpffError**) {
  // No recipients returns 0 with no table and no live item.
  if (!MessageOf(item).recipients) return 0;
  *table = NewItem(ItemOf(item).folder, ItemOf(item).message);
  ItemOf(*table).recipientTable = true;
  return 1;
}

int RecordSetCount(LibpffItem* item, int* count, LibpffError**) {
  // Only a recipient table has record sets; any other handle gets -1.
  if (!ItemOf(item).recipientTable) return -1;
  *count = static_cast<int>(MessageOf(item).recipients->size());
  return 1;
}

int Integer(LibpffItem* item, int row, uint32_t property, uint32_t* value, uint8_t,
            LibpffError**) {
  if (ItemOf(item).recipientTable) {
    const std::vector<FakeRecipient>& rows = *MessageOf(item).recipients;
    // In a table, only this property id answers, and only for rows with a recipient type;
    // everything else reads as absent with 0.
    if (row < 0 || row >= static_cast<int>(rows.size()) || property != 0x0C15 ||
        !rows[row].recipientType) {
      return 0;
    }
    *value = *rows[row].recipientType;
    return 1;
  }
  // Any other handle reads the message's integers, whatever the row.
  const auto& integers = MessageOf(item).integers;
  const auto found = integers.find(property);
  if (found == integers.end()) return 0;
  *value = found->second;
  return 1;
}

int Filetime(LibpffItem* item, int, uint32_t property, uint64_t* value, uint8_t, LibpffError**) {
  // The row is ignored; times come from the message.
  const auto& times = MessageOf(item).times;
  const auto found = times.find(property);
  if (found == times.end()) return 0;
  *value = found->second;
  return 1;
}

// A body's size counts its terminating NUL, as the library's does; no body, no size.
int BodySize(const std::string& body, std::size_t* size) {
  // An empty body counts as no body.
  if (body.empty()) return 0;
  *size = body.size() + 1;
  return 1;
}

int CopyBody(const std::string& body, uint8_t* buffer, std::size_t size) {
  if (body.empty() || size < body.size() + 1) return -1;
  std::memcpy(buffer, body.c_str(), body.size() + 1);
  return 1;
}

// Reading a body zero-fills the blocks the message says.
void NoteBodyRead(LibpffItem* item) {
  // Only plain body reads add to the total, not size queries or the HTML body; ZeroFilledBlocks
  // reports the total.
  activeMailbox->zeroFilledBlocks += MessageOf(item).zeroFilledBlocksOnBodyRead;
}

int HtmlBodySize(LibpffItem* item, std::size_t* size, LibpffError**) {
  return BodySize(MessageOf(item).htmlBody, size);
}
int HtmlBody(LibpffItem* item, uint8_t* body, std::size_t size, LibpffError**) {
  return CopyBody(MessageOf(item).htmlBody, body, size);
}
int PlainBodySize(LibpffItem* item, std::size_t* size, LibpffError**) {
  // The fault hits on the size query, before anything is read.
  if (MessageOf(item).faultOnPlainBody) Fault();
  return BodySize(MessageOf(item).plainBody, size);
}
int PlainBody(LibpffItem* item, uint8_t* body, std::size_t size, LibpffError**) {
  NoteBodyRead(item);
  return CopyBody(MessageOf(item).plainBody, body, size);
}

int Identifier(LibpffItem* item, uint32_t* identifier, LibpffError**) {
  const FakeItem& fake = ItemOf(item);
  *identifier = fake.message < 0 ? FolderOf(item).identifier : MessageOf(item).identifier;
  return 1;
}

int ParentIdentifier(LibpffItem* item, uint32_t* identifier, LibpffError**) {
  *identifier = ItemOf(item).message < 0
                    ? FolderOf(item).parentIdentifier
                    : MessageOf(item).parentIdentifier.value_or(FolderOf(item).identifier);
  return 1;
}

int ItemByIdentifier(LibpffFile*, uint32_t identifier, LibpffItem** item, LibpffError**) {
  // Folders are searched first, so an identifier shared with a message yields the folder. No match
  // returns 0 with no handle.
  for (std::size_t i = 0; i < activeMailbox->folders.size(); ++i) {
    if (activeMailbox->folders[i].identifier == identifier) {
      *item = NewItem(static_cast<int>(i));
      return 1;
    }
  }
  for (std::size_t i = 0; i < activeMailbox->folders.size(); ++i) {
    const std::vector<FakeMessage>& messages = activeMailbox->folders[i].messages;
    for (std::size_t m = 0; m < messages.size(); ++m) {
      if (messages[m].identifier != identifier) continue;
      *item = NewItem(static_cast<int>(i), static_cast<int>(m));
      return 1;
    }
  }
  return 0;
}

int IsCorrupted(LibpffFile*, LibpffError**) { return activeMailbox->corrupted ? 1 : 0; }

int OrphanCount(LibpffFile*, int* count, LibpffError**) {
  const std::vector<FakeItemRef>& orphans = activeMailbox->orphans;
  *count = orphans.empty() ? activeMailbox->orphanItems : static_cast<int>(orphans.size());
  return 1;
}

int ItemOfList(const std::vector<FakeItemRef>& list, int index, LibpffItem** item) {
  if (index < 0 || index >= static_cast<int>(list.size())) return -1;
  const FakeItemRef& ref = list[index];
  // Unopenable messages fail; references with no message open as folder items.
  if (ref.message >= 0 && activeMailbox->folders.at(ref.folder).messages.at(ref.message).unopenable)
    return -1;
  *item = NewItem(ref.folder, ref.message);
  return 1;
}

int OrphanItem(LibpffFile*, int index, LibpffItem** item, LibpffError**) {
  return ItemOfList(activeMailbox->orphans, index, item);
}

int RecoverItems(LibpffFile*, uint8_t, LibpffError**) {
  // The fault comes before the scan waits.
  if (activeMailbox->faultInRecoveryScan) Fault();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // With the wait flag set, the scan polls every 2 ms until SignalAbort sets abortSignaled or 5
  // seconds pass. It returns the configured result either way.
  while (activeMailbox->recoveryScanWaitsForAbort && !activeCounters->abortSignaled &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return activeMailbox->recoveryScanResult;
}

int RecoveredCount(LibpffFile*, int* count, LibpffError**) {
  *count = static_cast<int>(activeMailbox->recovered.size());
  return 1;
}

int RecoveredItem(LibpffFile*, int index, LibpffItem** item, LibpffError**) {
  return ItemOfList(activeMailbox->recovered, index, item);
}

int ScanProgress(LibpffFile*, uint64_t* scanned, uint64_t* total, LibpffError**) {
  *total = activeMailbox->recoveryScanTotal;
  *scanned = *total / 2;
  return 1;
}

int SignalAbort(LibpffFile*, LibpffError**) {
  // This is the flag that RecoverItems polls while it waits.
  activeCounters->abortSignaled = true;
  return 1;
}

// The item tree holds the root folder below its root, and below each folder its sub-folders,
// listed or not, then its messages.
int RootItem(LibpffFile*, LibpffItem** item, LibpffError**) {
  *item = NewItem(0);
  // This handle stands above folder 0; SubItemCount and SubItem answer with the root folder below
  // it.
  ItemOf(*item).itemTreeRoot = true;
  return 1;
}

int SubItemCount(LibpffItem* item, int* count, LibpffError**) {
  const FakeItem& fake = ItemOf(item);
  // The tree root has the root folder as its only child; messages have none; a folder has its
  // sub-folders and then its messages.
  if (fake.itemTreeRoot) {
    *count = 1;
  } else if (fake.message >= 0) {
    *count = 0;
  } else {
    *count = static_cast<int>(FolderOf(item).subFolders.size() + FolderOf(item).messages.size());
  }
  return 1;
}

int SubItem(LibpffItem* item, int index, LibpffItem** subItem, LibpffError**) {
  const FakeItem& fake = ItemOf(item);
  if (fake.itemTreeRoot) {
    *subItem = NewItem(0);
    return 1;
  }
  const std::vector<int>& subFolders = FolderOf(item).subFolders;
  const int folders = static_cast<int>(subFolders.size());
  if (fake.message >= 0 || index < 0 ||
      index >= folders + static_cast<int>(FolderOf(item).messages.size())) {
    return -1;
  }
  *subItem = index < folders ? NewItem(subFolders[index]) : NewItem(fake.folder, index - folders);
  return 1;
}

int ZeroFilledBlocks(LibpffFile*, uint64_t* count, LibpffError**) {
  *count = activeMailbox->zeroFilledBlocks;
  return 1;
}

// Only the caller's pointer is cleared; kOpenError points at a global and owns nothing.
void FreeError(LibpffError** error) { *error = nullptr; }

int AccessFlagsRead() { return 1; }

// The path is ignored; the mailbox decides the result.
int CheckSignature(const char*, LibpffError**) { return activeMailbox->signature; }

int ErrorText(LibpffError* error, char* text, std::size_t size) {
  // Only the open error has text. At most size - 1 bytes are copied and terminated. "broken" into
  // a 4-byte buffer gives "bro" and returns 3.
  if (error != kOpenError || size == 0) return -1;
  std::strncpy(text, activeMailbox->openErrorText.c_str(), size - 1);
  text[size - 1] = '\0';
  return static_cast<int>(std::strlen(text));
}

LibpffApi MakeTable() {
  // Value-initialized, so every entry not set below stays null, and adjust may clear more.
  LibpffApi api{};
  api.libpff_file_initialize = Initialize;
  api.libpff_file_free = FreeFile;
  api.libpff_file_open_wide = OpenFile;
  api.libpff_file_close = CloseFile;
  api.libpff_file_get_root_folder = RootFolder;
  api.libpff_item_free = FreeItem;
  api.libpff_item_get_type = ItemType;
  api.libpff_folder_get_utf8_name_size = NameSize;
  api.libpff_folder_get_utf8_name = Name;
  api.libpff_folder_get_number_of_sub_folders = SubFolderCount;
  api.libpff_folder_get_sub_folder = SubFolder;
  api.libpff_folder_get_number_of_sub_messages = SubMessageCount;
  api.libpff_folder_get_sub_message = SubMessage;
  api.libpff_message_get_number_of_attachments = AttachmentCount;
  api.libpff_message_get_attachment = Attachment;
  api.libpff_attachment_get_type = AttachmentType;
  api.libpff_attachment_get_item = AttachedItem;
  api.libpff_attachment_get_data_size = DataSize;
  api.libpff_attachment_data_read_buffer = ReadData;
  api.libpff_message_get_entry_value_utf8_string_size = StringSize;
  api.libpff_message_get_entry_value_utf8_string = String;
  api.libpff_message_get_html_body_size = HtmlBodySize;
  api.libpff_message_get_html_body = HtmlBody;
  api.libpff_message_get_plain_text_body_size = PlainBodySize;
  api.libpff_message_get_plain_text_body = PlainBody;
  api.libpff_item_get_entry_value_32bit = Integer;
  api.libpff_item_get_entry_value_filetime = Filetime;
  api.libpff_item_get_identifier = Identifier;
  api.libpff_item_get_parent_identifier = ParentIdentifier;
  api.libpff_file_get_item_by_identifier = ItemByIdentifier;
  api.libpff_file_is_corrupted = IsCorrupted;
  api.libpff_file_get_number_of_orphan_items = OrphanCount;
  api.libpff_error_free = FreeError;
  api.libpff_get_access_flags_read = AccessFlagsRead;
  api.libpff_check_file_signature_wide = CheckSignature;
  api.libpff_error_sprint = ErrorText;
  api.libpff_folder_get_sub_messages = ContentsTable;
  api.libpff_item_get_entry_value_utf8_string_size = RowStringSize;
  api.libpff_item_get_entry_value_utf8_string = RowString;
  api.libpff_item_get_entry_value_binary_data_size = BinarySize;
  api.libpff_item_get_entry_value_binary_data = Binary;
  api.libpff_message_get_recipients = Recipients;
  api.libpff_item_get_number_of_record_sets = RecordSetCount;
  api.libpff_file_get_orphan_item_by_index = OrphanItem;
  api.libpff_file_recover_items = RecoverItems;
  api.libpff_file_get_number_of_recovered_items = RecoveredCount;
  api.libpff_file_get_recovered_item_by_index = RecoveredItem;
  api.libpff_file_get_recovery_scan_progress = ScanProgress;
  api.libpff_file_signal_abort = SignalAbort;
  api.libpff_file_get_number_of_zero_filled_blocks = ZeroFilledBlocks;
  api.libpff_file_get_root_item = RootItem;
  api.libpff_item_get_number_of_sub_items = SubItemCount;
  api.libpff_item_get_sub_item = SubItem;
  return api;
}

}  // namespace

int AddFolder(FakeMailbox& box, int parent, std::string name, uint32_t identifier) {
  // The new folder is appended and linked under parent. The parent must already exist, or at()
  // throws after the folder is appended.
  box.folders.push_back(FakeFolder{});
  box.folders.back().name = std::move(name);
  box.folders.back().identifier = identifier;
  const int index = static_cast<int>(box.folders.size()) - 1;
  box.folders.at(parent).subFolders.push_back(index);
  return index;
}

FakeLibpff::FakeLibpff(FakeMailbox& box, const std::function<void(LibpffApi&)>& adjust) {
  // The globals hold one fake at a time, so a second live FakeLibpff would take them over.
  activeMailbox = &box;
  activeCounters = new FakeLibpffCounters;
  // A fault armed for an earlier fake does not carry over.
  faultingEntry.clear();
  LibpffApi api = MakeTable();
  // adjust sees the plain table, before the entries are wrapped with ObserveCall and installed.
  if (adjust) adjust(api);
  WrapLibpffEntries(api, ObserveCall);
  override_.emplace(api);
}

FakeLibpff::~FakeLibpff() {
  // The table is removed first, so no entry runs while the shared state is torn down.
  override_.reset();
  // Items left open, as after a fault, are deleted here without touching liveItems.
  for (FakeItem* item : openItems) delete item;
  openItems.clear();
  // counters() must not be used after this.
  delete activeCounters;
  activeCounters = nullptr;
  activeMailbox = nullptr;
}

FakeLibpffCounters& FakeLibpff::counters() { return *activeCounters; }

void FakeLibpff::FaultOnCall(std::string entryName, int skipCalls) {
  // skipCalls calls of the entry go through and the next one faults, as traced in ObserveCall.
  faultingEntry = std::move(entryName);
  faultSkip = skipCalls;
}

}  // namespace testsupport
