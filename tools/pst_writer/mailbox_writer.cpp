/*
 * Assembles a PST through an NDB writer. The constructor sets up four fixed folders; AddFolder,
 * AddSearchFolder and AddMessage extend folders_, whose positions serve as FolderHandles and whose
 * children lists form the tree. Each message node is written at once, while its summary row goes
 * to the rowsFile_ work file and the folder keeps only the row's offset. Finish must come last: it
 * writes each folder's property context and tables, reading rows back from the work file. It then
 * writes the store objects and the fixed empty tables and finishes the NDB layer.
 */
#include "tools/pst_writer/mailbox_writer.h"

#include "tools/pst_writer/ltp_contexts.h"
#include "tools/pst_writer/message_node.h"
#include "tools/pst_writer/write_error.h"

namespace pstwriter {
namespace {

constexpr uint32_t kRootFolderNid = 0x122;
constexpr uint32_t kTopOfFoldersNid = 0x8022;
constexpr uint32_t kDeletedItemsNid = 0x8042;
constexpr uint32_t kSearchRootNid = 0x8062;
constexpr uint32_t kFirstUserFolderIndex = 0x404;
constexpr uint32_t kHierarchyTableType = 0x0D;
constexpr uint32_t kContentsTableType = 0x0E;
constexpr uint32_t kAssociatedContentsTableType = 0x0F;
constexpr uint32_t kNormalMessageType = 0x04;
constexpr uint32_t kSearchFolderType = 0x03;
constexpr size_t kRowReadWindow = 256u << 10;

// Replaces the low five bits of a folder identifier with a table type: 0x8022 with 0x0E gives
// 0x802E.
uint32_t CompanionNid(uint32_t folderNid, uint32_t type) { return (folderNid & ~0x1Fu) | type; }

std::vector<TableColumn> HierarchyTableColumns() {
  return {{0x3001, kTypeUnicode}, {0x3602, kTypeInt32}, {0x3603, kTypeInt32},
          {0x360A, kTypeBoolean}, {0x3613, kTypeUnicode}};
}

}  // namespace

MailboxWriter::MailboxWriter(const std::filesystem::path& path, const std::string& storeName,
                             const StoreKey& key)
    : ndb_(path), rowsFile_(path.parent_path()), storeName_(storeName), key_(key) {
  // Handles 0 to 3 are the root, the top of the folders, deleted items and the search root;
  // deleted items sits under the top of the folders, the other two under the root.
  folders_.push_back({kRootFolderNid, 0, "", {}, {}, 0});
  folders_.push_back({kTopOfFoldersNid, 0, "Top of Personal Folders", {}, {}, 0});
  folders_.push_back({kDeletedItemsNid, 1, "Deleted Items", {}, {}, 0});
  folders_.push_back({kSearchRootNid, 0, "Search Root", {}, {}, 0});
  folders_[0].children = {1, 3};
  folders_[1].children = {2};
}

MailboxWriter::FolderHandle MailboxWriter::AddFolder(FolderHandle parent, const std::string& name) {
  // Counts folders beyond the fixed four, search folders included: the first user folder gets
  // index 0x404, identifier 0x8082.
  uint32_t index = kFirstUserFolderIndex + static_cast<uint32_t>(folders_.size() - 4);
  // The limit keeps index << 5 within 32 bits.
  if (index >= (1u << 27)) throw PstWriteError("too many folders");
  folders_.push_back({index << 5 | 0x02, parent, name, {}, {}, 0});
  FolderHandle handle = folders_.size() - 1;
  folders_[parent].children.push_back(handle);
  return handle;
}

std::optional<MailboxWriter::FolderHandle> MailboxWriter::FindFolder(FolderHandle parent,
                                                                     const std::string& name) const {
  for (FolderHandle child : folders_[parent].children) {
    if (folders_[child].name == name) return child;
  }
  return std::nullopt;
}

void MailboxWriter::AddSearchFolder(const std::string& name, uint32_t contentCount) {
  constexpr FolderHandle kRoot = 0;
  if (nextSearchFolderIndex_ >= (1u << 27)) throw PstWriteError("too many search folders");
  folders_.push_back({nextSearchFolderIndex_++ << 5 | kSearchFolderType, kRoot, name, {}, {}, 0});
  // This count is added to the folder's content count; search folders get no tables (see
  // WriteFolder).
  folders_.back().searchResults = contentCount;
  folders_[kRoot].children.push_back(folders_.size() - 1);
}

void MailboxWriter::AddMessage(FolderHandle folder, const MailMessage& message) {
  if (nextMessageIndex_ >= (1u << 27)) throw PstWriteError("too many messages");
  uint32_t nid = nextMessageIndex_++ << 5 | kNormalMessageType;
  WrittenMessage written = WriteMessageNode(ndb_, message);
  // The node's parent is the folder's node identifier, not its handle.
  ndb_.AddNode({nid, written.dataBid, written.subnodeBid, folders_[folder].nid});
  Bytes row;
  AppendU32(row, nid);
  AppendU32(row, 0);
  AppendBytes(row, PackProperties(written.summary));
  // The length field is patched once the summary is packed: a 100-byte summary gives a 108-byte
  // row that stores 100 here.
  PutLe(row.data() + 4, row.size() - 8, 4);
  folders_[folder].messageRows.push_back(rowsFile_.Append(row));
  if (!message.read) ++folders_[folder].unread;
}

void MailboxWriter::AddFolderTree(FolderHandle parent, const MailFolder& folder) {
  std::optional<FolderHandle> existing = FindFolder(parent, folder.name);
  FolderHandle handle = existing ? *existing : AddFolder(parent, folder.name);
  // An existing folder of the same name is reused and keeps its code page; only a newly added one
  // takes the given one.
  if (!existing) folders_[handle].nameCodePage = folder.nameCodePage;
  for (const MailMessage& message : folder.messages) AddMessage(handle, message);
  for (const MailFolder& child : folder.folders) AddFolderTree(handle, child);
}

void MailboxWriter::WriteFolder(const Folder& folder) {
  auto folderProperties = [&](const Folder& f, bool forTable) {
    std::vector<Property> properties;
    // The table's name column is UTF-16: an 8-bit name is stored in the folder's own
    // properties only.
    if (!f.name.empty() && !(forTable && f.nameCodePage != 0)) {
      properties.push_back(StringProperty(0x3001, f.name, forTable ? 0 : f.nameCodePage));
    }
    // The content count adds search results to the message rows; the boolean is set when the
    // folder has children.
    properties.push_back(Int32Property(0x3602, static_cast<uint32_t>(f.messageRows.size()) + f.searchResults));
    properties.push_back(Int32Property(0x3603, f.unread));
    properties.push_back(BooleanProperty(0x360A, !f.children.empty()));
    // The root gets no container class, and 0x3617 is written only into the folder's own
    // properties.
    if (f.nid != kRootFolderNid) properties.push_back(StringProperty(0x3613, "IPF.Note"));
    if (!forTable) properties.push_back(Int32Property(0x3617, 0));
    return properties;
  };
  SubnodeList subnodes;
  std::vector<Bytes> pages = BuildPropertyContext(ndb_, folderProperties(folder, false), subnodes);
  // The root is written as its own parent.
  uint32_t parentNid = folder.nid == kRootFolderNid ? kRootFolderNid : folders_[folder.parent].nid;
  ndb_.AddNode({folder.nid, ndb_.WriteBlocks(pages), ndb_.WriteSubnodeTree(subnodes.entries()),
                parentNid});
  // Search folders stop after their property context: no hierarchy, contents or associated table.
  if ((folder.nid & 0x1F) == kSearchFolderType) return;

  std::vector<TableRow> hierarchyRows;
  for (FolderHandle child : folder.children) {
    // Hierarchy rows are keyed by each child's node identifier and use the table form of its
    // properties.
    hierarchyRows.push_back({folders_[child].nid, folderProperties(folders_[child], true)});
  }
  SubnodeList hierarchySubnodes;
  pages = BuildTableContext(ndb_, HierarchyTableColumns(), hierarchyRows, hierarchySubnodes);
  ndb_.AddNode({CompanionNid(folder.nid, kHierarchyTableType), ndb_.WriteBlocks(pages),
                ndb_.WriteSubnodeTree(hierarchySubnodes.entries()), 0});

  SubnodeList contentsSubnodes;
  WorkFileReader rows(rowsFile_, kRowReadWindow);
  uint64_t contentsBid = WriteTableContext(
      ndb_, ContentsTableColumns(), folder.messageRows.size(),
      [&folder, &rows](size_t row) {
        const uint64_t offset = folder.messageRows[row];
        ByteView head = rows.Read(offset, 8);
        const auto nid = static_cast<uint32_t>(ReadLe(head.data(), 4));
        const auto size = static_cast<size_t>(ReadLe(head.data() + 4, 4));
        return TableRow{nid, UnpackProperties(rows.Read(offset + 8, size))};
      },
      contentsSubnodes, rowsFile_);
  ndb_.AddNode({CompanionNid(folder.nid, kContentsTableType), contentsBid,
                ndb_.WriteSubnodeTree(contentsSubnodes.entries()), 0});

  // Every non-search folder also gets an empty associated-contents table with the contents
  // columns.
  WriteEmptyTable(CompanionNid(folder.nid, kAssociatedContentsTableType), ContentsTableColumns());
}

void MailboxWriter::WriteEmptyTable(uint32_t nid, const std::vector<TableColumn>& columns) {
  SubnodeList subnodes;
  // With no rows the table has no row matrix, so 0 is passed for the subnode tree.
  std::vector<Bytes> pages = BuildTableContext(ndb_, columns, {}, subnodes);
  ndb_.AddNode({nid, ndb_.WriteBlocks(pages), 0, 0});
}

void MailboxWriter::Finish() {
  // Folders are written in handle order, after every message node has been added.
  for (const Folder& folder : folders_) WriteFolder(folder);
  WriteStoreObjects();
  WriteEmptyTable(0x60D, HierarchyTableColumns());
  WriteEmptyTable(0x60E, ContentsTableColumns());
  WriteEmptyTable(0x60F, ContentsTableColumns());
  WriteEmptyTable(0x610, ContentsTableColumns());
  WriteEmptyTable(0x671, AttachmentTableColumns());
  WriteEmptyTable(0x692, RecipientTableColumns());
  // The NDB layer finishes last, once every node is in place.
  ndb_.Finish();
}

}  // namespace pstwriter
