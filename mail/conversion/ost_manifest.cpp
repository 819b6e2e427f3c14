#include "mail/conversion/ost_manifest.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "mail/archive/pst_message_info.h"
#include "mail/collection/mail_tree.h"
#include "mail/conversion/library_manifest_message.h"
#include "mail/conversion/manifest_text.h"
#include "mail/conversion/ndb_manifest_message.h"
#include "mail/helpers/folder_depth.h"
#include "mail/helpers/wide_text.h"
#include "mail/ndb/folder_contents.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/folder_tree.h"
#include "mail/ndb/named_properties.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"

namespace brantic {
namespace {


// The folder objects of the walk, each opened in the document only when the first message
// below it is written, so folders without e-mail leave no trace.
class FolderObjects {
 public:
  explicit FolderObjects(std::ostream& out) : out_(out) {}

  void OpenRoot() {
    out_ << "{\"compatibilityMode\":\"Outlook2010RTM\",\"root\":{\"messages\":[";
    frames_.push_back({std::string(), State::kMessages});
  }
  void Enter(std::string name) { frames_.push_back({std::move(name), State::kPending}); }
  // Opens every pending folder on the way, then separates the message from the one before.
  void BeforeMessage() {
    for (std::size_t i = 1; i < frames_.size(); ++i) {
      Frame& frame = frames_[i];
      if (frame.state != State::kPending) continue;
      Frame& parent = frames_[i - 1];
      if (parent.state == State::kMessages) {
        out_ << "],\"folders\":[";
        parent.state = State::kFolders;
      }
      if (parent.hasFolders) out_ << ',';
      parent.hasFolders = true;
      out_ << "{\"name\":\"" << JsonEscape(frame.name) << "\",\"messages\":[";
      frame.state = State::kMessages;
    }
    Frame& current = frames_.back();
    if (current.hasMessages) out_ << ',';
    current.hasMessages = true;
  }
  // Closes the innermost folder (the root last).
  void Leave() {
    const Frame& frame = frames_.back();
    if (frame.state == State::kMessages) out_ << "],\"folders\":[";
    if (frame.state != State::kPending) out_ << "]}";
    frames_.pop_back();
    if (frames_.empty()) out_ << '}';
  }

 private:
  enum class State { kPending, kMessages, kFolders };
  struct Frame {
    std::string name;
    State state = State::kPending;
    bool hasMessages = false;
    bool hasFolders = false;
  };
  std::ostream& out_;
  std::vector<Frame> frames_;
};

class ManifestWalk {
 public:
  explicit ManifestWalk(ManifestPass& pass) : pass_(pass), objects_(pass.out) {
    if (pass.nodeDatabase != nullptr) {
      index_ = &pass.nodeDatabase->MessagesByFolder();
      categoriesProperty_ = CategoriesProperty(*pass.nodeDatabase);
    }
  }

  void Run(LibpffItem* start) {
    objects_.OpenRoot();
    WalkFolder(start, std::wstring(), 0);
    objects_.Leave();
  }

  void Run(const std::vector<ndb::FolderSummary>& tree) {
    objects_.OpenRoot();
    if (!tree.empty()) {
      // "Recovered Items" is a folder of the output, also when the root folder was lost and it
      // stands for the root, and when the walk starts below the root.
      const bool rootLost = tree[0].place != ndb::FolderPlace::kNode;
      const std::size_t start = rootLost ? 0 : MailRootIn(tree);
      if (!rootLost) WalkTreeFolder(tree, start, std::wstring());
      const auto recovered = std::find_if(tree.begin(), tree.end(), [](const ndb::FolderSummary& folder) {
        return folder.place == ndb::FolderPlace::kRecoveredItems;
      });
      if (recovered != tree.end() && (rootLost || start != 0) && !LimitReached()) {
        WalkSubFolder(tree, static_cast<std::size_t>(recovered - tree.begin()), std::wstring());
      }
    }
    CountMessagesOfLostFolders();
    objects_.Leave();
  }

 private:
  bool LimitReached() const { return pass_.maximum >= 1 && pass_.written >= pass_.maximum; }
  bool Skipped(const std::wstring& path, std::int32_t position) const {
    return pass_.skipFilter != nullptr && *pass_.skipFilter && (*pass_.skipFilter)(path, position);
  }

  // The end of the subtree at `at` in `tree` (depth first): the first entry past its folders.
  static std::size_t SubtreeEnd(const std::vector<ndb::FolderSummary>& tree, std::size_t at) {
    std::size_t end = at + 1;
    while (end < tree.size() && tree[end].depth > tree[at].depth) ++end;
    return end;
  }

  // The entries of `tree` that are sub-folders of the one at `at`.
  static std::vector<std::size_t> ChildrenIn(const std::vector<ndb::FolderSummary>& tree, std::size_t at) {
    std::vector<std::size_t> children;
    const std::size_t end = SubtreeEnd(tree, at);
    for (std::size_t i = at + 1; i < end; ++i) {
      if (tree[i].parentIndex == static_cast<int>(at)) children.push_back(i);
    }
    return children;
  }

  // Whether a folder of the subtree at `at` holds e-mail, read up to the first one.
  bool HasMailBelow(const std::vector<ndb::FolderSummary>& tree, std::size_t at) const {
    const std::size_t end = SubtreeEnd(tree, at);
    for (std::size_t i = at; i < end; ++i) {
      for (const ndb::NodeEntry* node : index_->MessagesOf(tree[i].nid)) {
        try {
          const ndb::MessageObject object(*pass_.nodeDatabase, *node);
          if (ndb::ClassifyMessageClass(object.RowFields().messageClass) != ndb::MessageKind::kOther) return true;
        } catch (const ndb::FormatError&) {
        } catch (const ndb::UnsupportedValue&) {
        }
      }
    }
    return false;
  }

  // FindMailRoot over the tree: the root when it holds items, else its one sub-folder with
  // e-mail below when exactly one has.
  std::size_t MailRootIn(const std::vector<ndb::FolderSummary>& tree) const {
    if (tree[0].messageCount > 0) return 0;
    std::optional<std::size_t> candidate;
    for (std::size_t child : ChildrenIn(tree, 0)) {
      if (tree[child].place != ndb::FolderPlace::kNode || !HasMailBelow(tree, child)) continue;
      if (candidate) return 0;
      candidate = child;
    }
    return candidate.value_or(0);
  }

  void WalkTreeFolder(const std::vector<ndb::FolderSummary>& tree, std::size_t at, const std::wstring& path) {
    if (tree[at].place == ndb::FolderPlace::kLostAndFound) {
      const std::vector<const ndb::NodeEntry*> lostAndFound = ndb::MessagesOfLostFolders(*pass_.nodeDatabase);
      WalkNodeDatabaseMessages(lostAndFound, 0, path);
    } else if (tree[at].place == ndb::FolderPlace::kNode) {
      WalkNodeDatabaseMessages(index_->MessagesOf(tree[at].nid), tree[at].nid, path);
    }
    for (std::size_t child : ChildrenIn(tree, at)) {
      if (LimitReached()) return;
      WalkSubFolder(tree, child, path);
    }
  }

  // The folder at `at` as a sub-folder of the one at `parentPath`.
  void WalkSubFolder(const std::vector<ndb::FolderSummary>& tree, std::size_t at, const std::wstring& parentPath) {
    const std::string name = tree[at].name.empty() ? std::string("Folder") : tree[at].name;
    const std::wstring wideName = Utf8ToWide(name);
    objects_.Enter(name);
    WalkTreeFolder(tree, at, parentPath.empty() ? wideName : parentPath + L"\\" + wideName);
    objects_.Leave();
  }

  void WalkFolder(LibpffItem* folder, const std::wstring& path, int depth) {
    if (index_) {
      const std::uint32_t folderNid = pass_.calls.GetIdentifier(folder);
      WalkNodeDatabaseMessages(index_->MessagesOf(folderNid), folderNid, path);
    } else {
      WalkLibraryMessages(folder, path);
    }
    int folders = 0;
    if (depth >= kMaxFolderDepth || !pass_.calls.GetNumberOfSubFolders(folder, &folders)) return;
    for (int i = 0; i < folders && !LimitReached(); ++i) {
      PffItem subFolder(pass_.calls);
      if (!pass_.calls.GetSubFolder(folder, i, subFolder.out())) continue;
      objects_.Enter(FolderDisplayName(pass_.calls, subFolder.get(), pass_.mailboxFileSize));
      WalkFolder(subFolder.get(), JoinFolderPath(pass_.calls, path, subFolder.get(), pass_.mailboxFileSize),
                 depth + 1);
      objects_.Leave();
    }
  }

  void Write(const ManifestMessage& message) {
    const bool wrote = static_cast<bool>(pass_.out);
    errno = 0;
    objects_.BeforeMessage();
    WriteMessageJson(pass_.out, message);
    if (wrote && !pass_.out) pass_.outError = errno;
    ++pass_.written;
  }

  // The e-mail item through the library when the filter keeps it; false when the library
  // cannot read the item's type, which leaves its class unknown.
  bool WriteLibraryMessage(LibpffItem* item, const std::wstring& path, std::int32_t position) {
    std::uint8_t type = 0;
    if (!pass_.calls.Call(GetLibpffApi().libpff_item_get_type, item, &type)) return false;
    if (!IsMailItemType(type)) {
      pass_.leftOut.Count(ReadMessageString(pass_.calls, item, kPropertyMessageClass, pass_.mailboxFileSize));
      return true;
    }
    if (Skipped(path, position)) return true;
    ManifestMessage message = ReadLibraryManifestMessage(pass_.calls, item, pass_.mailboxFileSize, pass_.files, pass_.leftOut);
    if (pass_.calls.damaged()) return true;
    Write(message);
    ++pass_.libraryMessages;
    return true;
  }

  // Counts as damaged a message that no road could read, unless the filter leaves it out or
  // the library faulted, which ends the conversion.
  void CountUnread(const std::wstring& path, std::int32_t position, const std::string& messageClass) {
    if (!pass_.calls.damaged() && !Skipped(path, position)) CountDamaged(messageClass);
  }

  void WalkLibraryMessages(LibpffItem* folder, const std::wstring& path) {
    int items = 0;
    if (!pass_.calls.GetNumberOfSubMessages(folder, &items)) return;
    for (int i = 0; i < items && !LimitReached() && !pass_.calls.damaged(); ++i) {
      PffItem item(pass_.calls);
      if (!pass_.calls.Call(GetLibpffApi().libpff_folder_get_sub_message, folder, i, item.out()) || !item) continue;
      if (!WriteLibraryMessage(item.get(), path, i)) CountUnread(path, i, std::string());
    }
  }

  // The message read here; nullopt when it is not e-mail (counted damaged when its folder lists
  // it as e-mail, EmailReadAsAnotherItem) or the filter leaves it out; raises the reader's
  // errors.
  std::optional<ManifestMessage> ReadHere(const ndb::NodeEntry& node, const std::wstring& path,
                                          std::int32_t position) {
    const ndb::MessageObject object(*pass_.nodeDatabase, node);
    const std::string messageClass = object.Properties().String(kPropertyMessageClass).value_or(std::string());
    if (ndb::ClassifyMessageClass(messageClass) == ndb::MessageKind::kOther) {
      if (!ndb::EmailReadAsAnotherItem(*pass_.nodeDatabase, node)) {
        pass_.leftOut.Count(messageClass);
      } else if (!Skipped(path, position)) {
        ++pass_.leftOut.damagedMessages;
      }
      return std::nullopt;
    }
    if (Skipped(path, position)) return std::nullopt;
    return ReadNdbManifestMessage(object, pass_.files, pass_.leftOut, categoriesProperty_);
  }

  // Counts a message left out as damaged by its class; one not known counts as e-mail.
  void CountDamaged(const std::string& messageClass) {
    if (!messageClass.empty() && ndb::ClassifyMessageClass(messageClass) == ndb::MessageKind::kOther) {
      ++pass_.leftOut.damagedOtherItems;
    } else {
      ++pass_.leftOut.damagedMessages;
    }
  }

  // Whether messages without a position are counted: a conversion of chosen messages cannot
  // tell whether they were chosen.
  bool CountsLostMessages() const {
    return pass_.nodeDatabase->NodesMayBeMissing() && !(pass_.skipFilter != nullptr && *pass_.skipFilter) &&
           !LimitReached() && !pass_.calls.damaged();
  }

  // The messages the folder's contents table lists whose nodes were lost with a page of the
  // node B-tree; when the table was lost there, its content count less the messages found,
  // counted as e-mail unless the folder holds other items.
  void CountLostMessages(std::uint32_t folderNid) {
    if (!CountsLostMessages()) return;
    try {
      for (const ndb::ContentsRow& listed : ndb::LostMessagesOf(*pass_.nodeDatabase, folderNid)) {
        CountDamaged(listed.messageClass);
      }
    } catch (const std::bad_alloc&) {
    }
    const ndb::NodeEntry* folder = pass_.nodeDatabase->FindNode(folderNid);
    CountUnlisted(ndb::UnlistedLostMessages(*pass_.nodeDatabase, folderNid, folder ? folder->parentNid : folderNid,
                                            index_->MessagesOf(folderNid).size()));
  }

  // Counts damaged messages known by a folder's content count alone.
  void CountUnlisted(const ndb::LostCount& count) {
    const auto add = [](std::int32_t& to, std::uint32_t more) {
      to = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{to} + more, INT32_MAX));
    };
    add(pass_.leftOut.damagedMessages, count.email);
    add(pass_.leftOut.damagedOtherItems, count.other);
  }

  // The messages whose folder was lost with a page of the node B-tree and whose own nodes were
  // lost too, known by the contents tables that survived their folders or else their folders'
  // content counts; those found are walked in "Lost&Found".
  void CountMessagesOfLostFolders() {
    if (!CountsLostMessages()) return;
    try {
      const ndb::LostFolderMessages lost = ndb::LostMessagesOfLostFolders(*pass_.nodeDatabase);
      for (const ndb::ContentsRow& listed : lost.listed) CountDamaged(listed.messageClass);
      CountUnlisted(lost.unlisted);
    } catch (const std::bad_alloc&) {
    }
  }

  // The messages of one folder in position order; `folderNid` 0 for "Lost&Found", whose
  // messages' folders are lost.
  void WalkNodeDatabaseMessages(std::span<const ndb::NodeEntry* const> nodes, std::uint32_t folderNid,
                                const std::wstring& path) {
    // Whether damage met is the messages' own: a message of the folder reads here, or a page
    // of the block index that listed their blocks is lost.
    std::optional<bool> damageIsOwn;
    // Read when the first damaged message is met, for its class.
    std::optional<ndb::FolderContents> contents;
    const auto listedClass = [&](const ndb::NodeEntry& node) {
      try {
        if (!contents) contents.emplace(*pass_.nodeDatabase, folderNid);
        const std::optional<ndb::ContentsRow> listed = contents->Find(node.nid);
        return listed ? listed->messageClass : std::string();
      } catch (const std::bad_alloc&) {
      }
      return std::string();
    };
    std::int32_t position = -1;
    for (const ndb::NodeEntry* node : nodes) {
      ++position;
      if (LimitReached() || pass_.calls.damaged()) return;
      bool readHere = false;
      try {
        if (std::optional<ManifestMessage> message = ReadHere(*node, path, position)) Write(*message);
        readHere = true;
        damageIsOwn = true;
      } catch (const ndb::FormatError&) {
        if (!damageIsOwn) {
          damageIsOwn = ndb::DamageIsTheMessagesOwn(*pass_.nodeDatabase, nodes, static_cast<std::size_t>(position));
        }
        // Damaged data cost the message alone: the library's open of a large folder takes
        // minutes. When no message reads and no page of the block index is lost, the library is
        // asked and says why it cannot.
        if (*damageIsOwn && !Skipped(path, position)) CountDamaged(listedClass(*node));
        readHere = *damageIsOwn;
      } catch (const ndb::UnsupportedValue&) {
      } catch (const std::bad_alloc&) {
      }
      if (!readHere && !WriteMessageById(node->nid, path, position)) CountUnread(path, position, listedClass(*node));
    }
    if (folderNid != 0 && !LimitReached() && !pass_.calls.damaged()) CountLostMessages(folderNid);
  }

  // False when the library, open on the file, cannot read the message either. Without it
  // nothing is known of the message: the file itself may have changed since its open.
  bool WriteMessageById(std::uint32_t nid, const std::wstring& path, std::int32_t position) {
    LibpffFile* const file = pass_.libraryFile ? pass_.libraryFile() : nullptr;
    if (file == nullptr) return true;
    PffItem item(pass_.calls);
    if (!pass_.calls.Call(GetLibpffApi().libpff_file_get_item_by_identifier, file, nid, item.out()) ||
        !item || pass_.calls.GetIdentifier(item.get()) != nid) {
      return false;
    }
    return WriteLibraryMessage(item.get(), path, position);
  }

  // The file's identifier of the categories' named property; none when its map lacks the name
  // or cannot be read (the categories then stay out, and their messages are counted). The
  // library's road leaves them out: it reads no multi-valued strings.
  static std::optional<std::uint16_t> CategoriesProperty(const ndb::NdbFile& file) {
    try {
      return ndb::FindPublicStringProperty(file, u"Keywords");
    } catch (const ndb::FormatError&) {
    } catch (const ndb::UnsupportedValue&) {
    }
    return std::nullopt;
  }

  ManifestPass& pass_;
  FolderObjects objects_;
  const ndb::FolderMessageIndex* index_ = nullptr;
  std::optional<std::uint16_t> categoriesProperty_;
};

}  // namespace

void WriteManifest(ManifestPass& pass, LibpffItem* startFolder) { ManifestWalk(pass).Run(startFolder); }

void WriteManifestFromNodeDatabase(ManifestPass& pass, const std::vector<ndb::FolderSummary>& tree) {
  // The messages' small blocks lie close together: read them in cached runs.
  const ndb::NdbFile::RunHold runs(*pass.nodeDatabase);
  ManifestWalk(pass).Run(tree);
}

}  // namespace brantic
