// The collection walk over the node database: the folder tree of ListFolderTree, each
// folder's messages in node-id order, the start folder chosen as the library's walk chooses it.
#include "mail/collection/collect_ndb_messages.h"

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_map>

#include "mail/archive/ndb_message_road.h"
#include "mail/collection/identity_text.h"
#include "mail/collection/message_keys.h"
#include "mail/helpers/filetime.h"
#include "mail/helpers/folder_depth.h"
#include "mail/helpers/wide_text.h"
#include "mail/mime/byte_text.h"
#include "mail/ndb/folder_contents.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/folder_tree.h"
#include "mail/ndb/message_object.h"
#include "mail/pff/item_properties.h"

namespace brantic {
namespace {


// Builds the attachment part of a message's identity. Each non-empty long file name is
// lower-cased, the names are sorted so attachment order does not matter, and they are joined with
// "|". Example: "B.txt" and "a.doc" give "a.doc|b.txt". A message whose attachments all lack long
// names gets an empty key.
std::string AttachmentKey(const ndb::MessageObject& message) {
  std::vector<std::string> names;
  for (const ndb::AttachmentSummary& attachment : message.Attachments()) {
    if (!attachment.longFileName.empty()) names.push_back(LowerAscii(attachment.longFileName));
  }
  std::sort(names.begin(), names.end());
  std::string key;
  // The separator goes before every name except the first.
  for (size_t i = 0; i < names.size(); ++i) key += (i > 0 ? "|" : "") + names[i];
  return key;
}

// Fills a record from the node database's row fields and bodies. The sender is the address when
// there is one, else the name. The body hash takes the HTML body, and uses the plain text only
// when there is no HTML. A missing size counts as zero.
CollectedMessage BuildRecord(const ndb::MessageObject& message, const ndb::MessageRowFields& fields,
                             const std::wstring& folderPath, int32_t messageIndex, int32_t sequence) {
  CollectedMessage record;
  record.folderPath = folderPath;
  record.messageIndex = messageIndex;
  record.sequence = sequence;
  record.subject = StripSubjectMarker(fields.subject);
  record.subjectCopy = record.subject;
  record.senderEmail = fields.senderAddress;
  record.sender = record.senderEmail.empty() ? fields.senderName : record.senderEmail;
  const ndb::MessageBodies bodies = message.Bodies();
  record.bodyHash = HashBodyText(bodies.html, bodies.html.empty() ? bodies.plainText : std::string());
  record.recipientKey = RecipientKeyOfDisplayTo(fields.displayTo);
  record.attachmentKey = AttachmentKey(message);
  record.deliveryTime = fields.deliveryTime;
  record.dateText = FormatIsoUtc(record.deliveryTime);
  record.messageSize = fields.size.value_or(0);
  return record;
}

// Walks the folder tree built in the constructor. folders_ comes from ListFolderTree, and
// children_ lists each folder's sub-folders by parentIndex. Two memo tables make sure each
// message's item type and each folder's has-mail answer are worked out only once.
class CollectionWalk {
 public:
  CollectionWalk(const ndb::NdbFile& file, std::vector<CollectedMessage>& records)
      : file_(file), messages_(file.MessagesByFolder()), records_(records) {
    folders_ = ndb::ListFolderTree(file, kMaxFolderDepth);
    children_.resize(folders_.size());
    for (size_t i = 0; i < folders_.size(); ++i) {
      // A folder with a negative parentIndex gets no parent entry. StartFolder treats index 0 as
      // the root.
      if (folders_[i].parentIndex >= 0) children_[static_cast<size_t>(folders_[i].parentIndex)].push_back(i);
    }
  }

  void Run() {
    const size_t start = StartFolder();
    Collect(start, std::wstring());
  }

 private:
  // As the library's walk: the root when it holds items itself, else its one sub-folder with
  // e-mail below it when exactly one has, else the root.
  size_t StartFolder() {
    if (!MessagesOf(0).empty()) return 0;
    size_t candidate = 0;
    for (size_t child : Children(0)) {
      if (!HasMailBelow(child)) continue;
      // candidate stays 0 until a child with mail below it is found. A second such child means
      // there is no single one, so the walk starts at the root. Example: if children 3 and 5 both
      // hold mail, candidate becomes 3, then 5 returns 0.
      if (candidate != 0) return 0;
      candidate = child;
    }
    return candidate;
  }

  std::span<const size_t> Children(size_t folder) const { return children_[folder]; }

  // The folder's messages; those of folders lost with pages of the node B-tree in "Lost&Found".
  std::span<const ndb::NodeEntry* const> MessagesOf(size_t folder) {
    if (folders_[folder].place == ndb::FolderPlace::kNode) return messages_.MessagesOf(folders_[folder].nid);
    if (folders_[folder].place != ndb::FolderPlace::kLostAndFound) return {};
    // The lost folders' messages are gathered once, on first use. The returned span then points
    // into the stored vector.
    if (!lostAndFound_) lostAndFound_ = ndb::MessagesOfLostFolders(file_);
    return *lostAndFound_;
  }

  bool IsMail(const ndb::NodeEntry& node) {
    auto known = isMail_.find(node.nid);
    if (known != isMail_.end()) return known->second;
    // Reading the row fields may raise the node database's errors. They pass out of the walk
    // uncaught.
    const bool mail = NdbMailItemType(ndb::MessageObject(file_, node).RowFields()) != 0;
    isMail_.emplace(node.nid, mail);
    return mail;
  }

  bool HasMailBelow(size_t folder) {
    auto known = hasMail_.find(folder);
    if (known != hasMail_.end()) return known->second;
    bool found = false;
    for (const ndb::NodeEntry* node : MessagesOf(folder)) {
      // Stops at the first e-mail. The answer is cached per folder, so StartFolder and Collect do
      // not repeat the search.
      if ((found = IsMail(*node))) break;
    }
    for (size_t i = 0; !found && i < Children(folder).size(); ++i) found = HasMailBelow(Children(folder)[i]);
    hasMail_.emplace(folder, found);
    return found;
  }

  void Collect(size_t folder, const std::wstring& path) {
    if (!HasMailBelow(folder)) return;
    // The position counts every item, mail or not, so messageIndex keeps the item's place among
    // all items of the folder.
    int32_t position = 0;
    for (const ndb::NodeEntry* node : MessagesOf(folder)) {
      const int32_t index = position++;
      const ndb::MessageObject message(file_, *node);
      const ndb::MessageRowFields fields = message.RowFields();
      if (NdbMailItemType(fields) == 0) continue;
      const auto sequence = static_cast<int32_t>(records_.size());
      records_.push_back(BuildRecord(message, fields, path, index, sequence));
    }
    for (size_t child : Children(folder)) {
      const std::string& stored = folders_[child].name;
      // A sub-folder with no name is called "Folder" in the path. Names are joined with
      // backslashes, and the start folder's own items get an empty path.
      const std::wstring name = Utf8ToWide(stored.empty() ? std::string("Folder") : stored);
      Collect(child, path.empty() ? name : path + L"\\" + name);
    }
  }

  const ndb::NdbFile& file_;
  const ndb::FolderMessageIndex& messages_;
  std::vector<CollectedMessage>& records_;
  std::vector<ndb::FolderSummary> folders_;
  std::vector<std::vector<size_t>> children_;  // by folder, in tree order
  std::optional<std::vector<const ndb::NodeEntry*>> lostAndFound_;
  std::unordered_map<uint32_t, bool> isMail_;
  std::unordered_map<size_t, bool> hasMail_;
};

}  // namespace

void CollectNodeDatabaseMessages(const ndb::NdbFile& file, std::vector<CollectedMessage>& records) {
  CollectionWalk(file, records).Run();
}

}  // namespace brantic
