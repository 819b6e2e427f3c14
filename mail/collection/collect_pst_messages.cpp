/*
 * Reads every e-mail item of a PST or OST file into CollectedMessage records. When asked, it tries
 * the node database first; otherwise, or when the node database refuses or fails on the file, it
 * loads the library and walks the folders through it. Both roads start at the mail root, take a
 * folder's items before its sub-folders and fill the same record fields. Every library call goes
 * through one GuardedPffCalls. If that guard reports damage after the walk, the result is a
 * failure and no records are kept.
 */
#include "mail/collection/collect_pst_messages.h"

#include <memory>
#include <new>

#include "mail/collection/collect_ndb_messages.h"
#include "mail/collection/identity_text.h"
#include "mail/collection/mail_tree.h"
#include "mail/collection/message_keys.h"
#include "mail/helpers/filetime.h"
#include "mail/log/engine_error.h"
#include "mail/log/pst_log.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/libpff_loader.h"
#include "mail/pff/mailbox_file.h"
#include "mail/pff/message_property_ids.h"
#include "mail/ndb/ndb_file.h"
#include "mail/pff/pff_item.h"
#include "mail/helpers/folder_depth.h"

namespace brantic {
namespace {

constexpr const char* kFaultedText =
    "CollectPstMessages: the PST library faulted on damaged data in this file; the walk stopped.";

struct PffCollectionWalk {
  GuardedPffCalls& calls;
  std::uint64_t mailboxFileSize;
  std::vector<CollectedMessage>& records;
};

void CollectFolderMessages(PffCollectionWalk& walk, LibpffItem* folder, const std::wstring& path, int depth) {
  // Folders deeper than kMaxFolderDepth and subtrees without mail are skipped. This also bounds
  // the recursion.
  if (depth > kMaxFolderDepth || !HasMailInSubtree(walk.calls, folder)) return;
  const LibpffApi& api = GetLibpffApi();
  int items = 0;
  if (walk.calls.GetNumberOfSubMessages(folder, &items)) {
    for (int i = 0; i < items; ++i) {
      PffItem item(walk.calls);
      // An item that cannot be fetched is skipped, but its index i still counts. So messageIndex
      // keeps the item's place among all sub-messages.
      if (!walk.calls.Call(api.libpff_folder_get_sub_message, folder, i, item.out()) || !item) continue;
      if (!IsMailItem(walk.calls, item.get())) continue;
      const auto sequence = static_cast<std::int32_t>(walk.records.size());
      walk.records.push_back(BuildCollectedMessage(walk.calls, item.get(), path, i, sequence, walk.mailboxFileSize));
    }
  }
  int folders = 0;
  // When the sub-folder count cannot be read, this folder's items stay collected and only its
  // subtree is passed over.
  if (!walk.calls.GetNumberOfSubFolders(folder, &folders)) return;
  for (int i = 0; i < folders; ++i) {
    PffItem subFolder(walk.calls);
    if (!walk.calls.GetSubFolder(folder, i, subFolder.out())) continue;
    CollectFolderMessages(walk, subFolder.get(), JoinFolderPath(walk.calls, path, subFolder.get(), walk.mailboxFileSize),
                          depth + 1);
  }
}

std::uint64_t ReadMessageSize(GuardedPffCalls& calls, LibpffItem* message) {
  std::uint32_t value = 0;
  const bool read = calls.Call(GetLibpffApi().libpff_item_get_entry_value_32bit, message, 0, kPropertyMessageSize,
                               &value, static_cast<std::uint8_t>(0));
  // An unread size counts as zero, the same as on the node database road.
  return read ? value : 0;
}

// Clears any partial records, so a failed collection hands back none, and sets the thread's last
// engine error.
bool Fail(std::vector<CollectedMessage>& records, std::string text) {
  records.clear();
  SetLastEngineError(std::move(text));
  return false;
}

}  // namespace

CollectedMessage BuildCollectedMessage(GuardedPffCalls& calls, LibpffItem* message, const std::wstring& folderPath,
                                       std::int32_t messageIndex, std::int32_t sequence,
                                       std::uint64_t mailboxFileSize) {
  const LibpffApi& api = GetLibpffApi();
  CollectedMessage record;
  record.folderPath = folderPath;
  record.messageIndex = messageIndex;
  record.sequence = sequence;
  record.subject = StripSubjectMarker(ReadMessageString(calls, message, kPropertySubject, mailboxFileSize));
  record.subjectCopy = record.subject;
  record.senderEmail = ReadMessageString(calls, message, kPropertySenderAddress, mailboxFileSize);
  const std::string senderName = ReadMessageString(calls, message, kPropertySenderName, mailboxFileSize);
  record.sender = record.senderEmail.empty() ? senderName : record.senderEmail;
  const std::string html = ReadSizedValue(calls, message, api.libpff_message_get_html_body_size,
                                          api.libpff_message_get_html_body, mailboxFileSize);
  // The plain body is read only when there is no HTML body. The hash therefore covers one body,
  // with HTML taking precedence.
  const std::string plain = html.empty() ? ReadPlainTextBody(calls, message, mailboxFileSize)
                                         : std::string();
  record.bodyHash = HashBodyText(html, plain);
  record.recipientKey = BuildRecipientKey(calls, message, mailboxFileSize);
  record.attachmentKey = BuildAttachmentKey(calls, message, mailboxFileSize);
  record.deliveryTime = ReadMessageDeliveryTime(calls, message);
  record.dateText = FormatIsoUtc(record.deliveryTime);
  record.messageSize = ReadMessageSize(calls, message);
  return record;
}

namespace {

// The records over the node database; false, with none kept, when its reader refuses the
// file or cannot read part of it.
bool CollectOverNodeDatabase(const std::filesystem::path& path, std::vector<CollectedMessage>& records) {
  std::string refusal;
  try {
    // Open returns null and puts a reason in refusal for a file it will not take. A read error
    // during the collection is caught below, the partial records are cleared, and the caller falls
    // back to the library.
    if (std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(path, refusal)) {
      CollectNodeDatabaseMessages(*file, records);
      return true;
    }
  } catch (const ndb::FormatError& error) {
    refusal = error.what();
  } catch (const ndb::UnsupportedValue& error) {
    refusal = error.what();
  } catch (const std::bad_alloc&) {
    refusal = "out of memory";
  }
  PstLog("collect_messages", ("node database not used: " + refusal).c_str());
  records.clear();
  return false;
}

}  // namespace

bool CollectPstMessages(const std::filesystem::path& path, std::vector<CollectedMessage>& records,
                        CollectionReader reader) {
  SetLastEngineError({});
  records.clear();
  // Checked first so the library is not loaded for nothing.
  if (path.empty()) return Fail(records, "CollectPstMessages: null path argument");
  // kLibraryOnly goes straight to the library. kNodeDatabaseFirst reaches the library only when
  // the node database road fails.
  if (reader == CollectionReader::kNodeDatabaseFirst && CollectOverNodeDatabase(path, records)) return true;
  std::filesystem::path libraryPath;
  std::string loadError;
  if (!LoadLibpff(libraryPath, loadError)) {
    return Fail(records, loadError.empty() ? "CollectPstMessages: libpff.dll not available" : loadError);
  }
  GuardedPffCalls calls("collect_messages");
  MailboxFile mailbox(calls);
  switch (mailbox.Open(path)) {
    case MailboxFile::OpenResult::kOpened:
      break;
    case MailboxFile::OpenResult::kInitializeFailed:
      // If the guard saw damage, each open failure reports the fault text instead of the message
      // for that step.
      return Fail(records, calls.damaged() ? kFaultedText : "CollectPstMessages: libpff_file_initialize failed.");
    case MailboxFile::OpenResult::kOpenFailed:
      return Fail(records, calls.damaged() ? kFaultedText
                                           : "CollectPstMessages: cannot open source (unsupported/encrypted/corrupt).");
    case MailboxFile::OpenResult::kNoRoot:
      return Fail(records, calls.damaged() ? kFaultedText : "CollectPstMessages: no root folder in source.");
  }
  LibpffItem* chosen = nullptr;
  // FindMailRoot may return an item it opened in chosen. That item is freed once the walk is done.
  LibpffItem* const start = FindMailRoot(calls, mailbox.root(), &chosen);
  PffCollectionWalk walk{calls, mailbox.size(), records};
  CollectFolderMessages(walk, start, std::wstring(), 0);
  calls.FreeItem(chosen);
  mailbox.Close();
  // Checked after closing. A fault at any point in the walk discards every record, including those
  // read before it.
  if (calls.damaged()) return Fail(records, kFaultedText);
  return true;
}

}  // namespace brantic
