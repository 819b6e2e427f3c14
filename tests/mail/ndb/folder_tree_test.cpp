// The folder tree read from the node database: names, nesting and message counts as the
// engine's library reports them, on a written mailbox and on the real one.
#include "mail/ndb/folder_tree.h"

#include <gtest/gtest.h>

#include "mail/ndb/property_context.h"
#include "tests/mail/ndb/folder_tree_checks.h"
#include "tests/support/scratch_folder.h"
#include "tools/pst_writer/mailbox_writer.h"

namespace {

struct Expected {
  int depth;
  const char* name;
  uint32_t messages;
};

void ExpectTree(const std::vector<ndb::FolderSummary>& tree, const std::vector<Expected>& expected) {
  ASSERT_EQ(tree.size(), expected.size());
  for (size_t i = 0; i < tree.size(); ++i) {
    EXPECT_EQ(tree[i].depth, expected[i].depth) << i;
    EXPECT_EQ(tree[i].name, expected[i].name) << i;
    EXPECT_EQ(tree[i].messageCount, expected[i].messages) << tree[i].name;
  }
  ndbtest::ExpectFoldersInTheirPlaces(tree);
}

pstwriter::MailMessage Message(int index) {
  pstwriter::MailMessage message;
  message.subject = "Message " + std::to_string(index);
  message.bodyPlain = std::string(static_cast<size_t>(index) * 40, 'x');
  return message;
}

TEST(NdbFolderTree, ListsWrittenFoldersWithTheirMessageCounts) {
  testsupport::ScratchFolder scratch;
  std::filesystem::path path = scratch.path() / "tree.pst";
  {
    pstwriter::MailboxWriter writer(path, "Store", pstwriter::StoreKey{1, 2, 3});
    auto inbox = writer.AddFolder(writer.TopOfFolders(), "Inbox");
    auto reports = writer.AddFolder(inbox, "Отчёты 報告書");
    auto empty = writer.AddFolder(reports, "Empty");
    writer.AddFolder(empty, std::string(300, 'n'));  // a long name
    writer.AddFolder(writer.TopOfFolders(), "Archive 📁");
    for (int i = 0; i < 40; ++i) writer.AddMessage(inbox, Message(i));
    for (int i = 0; i < 3; ++i) writer.AddMessage(reports, Message(i));
    writer.AddMessage(writer.DeletedItems(), Message(1));
    writer.Finish();
  }
  std::string refusal;
  auto file = ndb::NdbFile::Open(path, refusal);
  ASSERT_TRUE(file) << refusal;
  std::vector<ndb::FolderSummary> tree = ndb::ListFolderTree(*file);
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree.front().nid, ndb::kRootFolderNid);
  // Names and counts by name: the order among siblings follows node ids.
  auto find = [&](const std::string& name) -> const ndb::FolderSummary* {
    for (const ndb::FolderSummary& folder : tree) {
      if (folder.name == name) return &folder;
    }
    return nullptr;
  };
  struct Case {
    std::string name;
    int depth;
    uint32_t messages;
  };
  const Case cases[] = {{"Inbox", 2, 40},         {"Отчёты 報告書", 3, 3}, {"Empty", 4, 0},
                        {std::string(300, 'n'), 5, 0}, {"Archive 📁", 2, 0},   {"Deleted Items", 2, 1}};
  for (const Case& c : cases) {
    const ndb::FolderSummary* folder = find(c.name);
    ASSERT_NE(folder, nullptr) << c.name;
    EXPECT_EQ(folder->depth, c.depth) << c.name;
    EXPECT_EQ(folder->messageCount, c.messages) << c.name;
  }
  ndbtest::ExpectFoldersInTheirPlaces(tree);
  // A depth limit keeps the walk shallow.
  for (const ndb::FolderSummary& folder : ndb::ListFolderTree(*file, 2)) EXPECT_LE(folder.depth, 2);
}

TEST(NdbFolderTree, MatchesTheEngineOnTheRealMailbox) {
  std::string refusal;
  auto file = ndb::NdbFile::Open(std::filesystem::path(TAMBLET_FIXTURE_DIR) / "enron.pst", refusal);
  ASSERT_TRUE(file) << refusal;
  ExpectTree(ndb::ListFolderTree(*file), {
                                             {0, "", 0},
                                             {1, "SPAM Search Folder 2", 0},
                                             {1, "Top of Personal Folders", 0},
                                             {2, "Deleted Items", 0},
                                             {2, "lokay-m", 0},
                                             {3, "MLOKAY (Non-Privileged)", 1},
                                             {4, "TW-Commercial Group", 14},
                                             {4, "Systems", 7},
                                             {4, "Sent Items", 2},
                                             {4, "Personal", 47},
                                             {1, "Search Root", 0},
                                         });
}

// A heap whose item ids or page map point outside their block.
TEST(NdbHeap, RefusesItemsOutsideTheHeap) {
  ndb::Bytes block(64, 0);
  block[0] = 40;  // page map at 40
  block[2] = 0xEC;
  block[3] = 0xBC;
  block[40] = 2;       // two items
  block[44] = 12;      // item 1: 12..20
  block[46] = 20;      // item 2: 20..50, past the page map
  block[48] = 50;
  ndb::HeapOnNode heap({block});
  EXPECT_EQ(heap.Item(0x20).size(), 8u);
  EXPECT_THROW(heap.Item(0x40), ndb::FormatError);      // ends past the map
  EXPECT_THROW(heap.Item(0x60), ndb::FormatError);      // index beyond the map
  EXPECT_THROW(heap.Item(0x10020), ndb::FormatError);   // block beyond the heap
  EXPECT_THROW(heap.Item(0x21), ndb::FormatError);      // not a heap id
  EXPECT_THROW(ndb::HeapOnNode({ndb::Bytes(4, 0)}), ndb::FormatError);
  // A B-tree header whose root repeats itself forever.
  ndb::Bytes loop(64, 0);
  loop[0] = 40;
  loop[2] = 0xEC;
  loop[40] = 1;
  loop[44] = 12;
  loop[46] = 20;
  const uint8_t header[8] = {0xB5, 2, 6, 1, 0x20, 0, 0, 0};  // one index level, root = itself
  std::copy(std::begin(header), std::end(header), loop.begin() + 12);
  EXPECT_THROW(ndb::ReadHeapBTree(ndb::HeapOnNode({loop}), 0x20, 2, 6), ndb::FormatError);
}

}  // namespace
