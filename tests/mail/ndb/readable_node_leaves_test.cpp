// Damage around a leaf page of the node index that leaves the leaf itself readable: its parent's
// key, its stored checksum, the block id its parent names, or its place swapped with the next
// leaf's. Every message is still shown, and what a sound parent's keys make the leaf drop is
// counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/tree_page.h"
#include "tests/mail/ndb/damaged_mailbox_checks.h"
#include "tests/mail/ndb/damaged_node_index_fixture.h"

namespace {

using ndbtest::DamagedNodeIndex;
using testsupport::LargestFolder;

// A leaf that passes its type, level, trailer, order and range checks is read whatever its
// checksum or its parent's says; a page in another leaf's place is read as that leaf, and one
// whose parent names it by a damaged block id as the leaf of its place. A parent that holds
// its checksum bounds its leaves: the entries a damaged key there drops are counted, as
// unreadable and left out of the conversion.
TEST_F(DamagedNodeIndex, AReadableLeafIsReadAndWhatItsParentDropsIsCounted) {
  const Folder intact = IntactFolder();
  const ndb::Bytes& intactBytes = LargeFolderBytes();
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact.file->Header().format);
  const ndbtest::NodeLeafFinder leafOf(*intact.file, intactBytes);
  const uint32_t middle = intact.messages[kFolderMessages / 2];
  const uint64_t leaf = leafOf(middle);
  const ndb::ParentEntryAt parent = leafOf.ParentOf(middle);
  ASSERT_NE(parent.entry, parent.page);  // the key of the parent's first entry bounds nothing at the root
  const std::vector<uint64_t> leaves = leafOf.LeavesInOrder();
  const auto leafAt = std::find(leaves.begin(), leaves.end(), leaf);
  ASSERT_NE(leafAt, leaves.end());
  ASSERT_NE(std::next(leafAt), leaves.end());
  const uint64_t nextLeaf = *std::next(leafAt);

  const auto flipKey = [&](ndb::Bytes& b) { b[parent.entry + 1] ^= 0x08; };
  const auto flipLeafChecksum = [&](ndb::Bytes& b) { b[leaf + layout.pageCrcAt + 1] ^= 0x10; };
  const auto sealParent = [&](ndb::Bytes& b) { ndb::StoreTreePageChecksum(&b[parent.page], layout); };
  struct Case {
    const char* name;
    std::function<void(ndb::Bytes&)> damage;
    bool allShown;  // else some are dropped, and counted
  };
  const Case cases[] = {
      {"a bit flipped in the key of the leaf's parent, which then fails its checksum", flipKey, true},
      {"the leaf's stored checksum flipped", flipLeafChecksum, true},
      {"both",
       [&](ndb::Bytes& b) {
         flipKey(b);
         flipLeafChecksum(b);
       },
       true},
      {"a bit flipped in the block id the parent names, its checksum made right",
       [&](ndb::Bytes& b) {
         b[parent.entry + layout.width + 1] ^= 0x08;
         sealParent(b);
       },
       true},
      {"the leaf swapped with the next",
       [&](ndb::Bytes& b) {
         std::swap_ranges(b.begin() + static_cast<std::ptrdiff_t>(leaf),
                          b.begin() + static_cast<std::ptrdiff_t>(leaf + layout.pageSize),
                          b.begin() + static_cast<std::ptrdiff_t>(nextLeaf));
       },
       true},
      {"a bit flipped in the key of the leaf's parent, its checksum made right",
       [&](ndb::Bytes& b) {
         flipKey(b);
         sealParent(b);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = WriteChanged(intactBytes, c.damage, "readable-leaf.pst");

    PstArchive archive;
    ASSERT_TRUE(ndbtest::OpenOnTheNodeDatabase(archive, path));
    const int32_t folder = LargestFolder(archive);
    const std::set<uint32_t> rows = ndbtest::ReadRows(archive, folder, false);
    EXPECT_EQ(archive.GetFolderMessageIndices(folder).size(), rows.size());
    const int32_t lost = static_cast<int32_t>(kFolderMessages - rows.size());
    EXPECT_EQ(archive.folders[static_cast<size_t>(folder)].unreadableMessages, lost);
    if (c.allShown) {
      EXPECT_EQ(rows, std::set<uint32_t>(intact.messages.begin(), intact.messages.end()));
      EXPECT_TRUE(archive.nodeDatabase->LostNodeRanges().empty());
    } else {
      EXPECT_GT(lost, 0);
    }
    EXPECT_EQ(archive.file, nullptr);

    const testsupport::ManifestRun run = ConvertWithoutTheLibrary(path, "manifest-readable-leaf").run;
    EXPECT_EQ(run.written, static_cast<int32_t>(rows.size()));
    EXPECT_EQ(run.leftOut.damagedMessages, lost);
  }
}

}  // namespace
