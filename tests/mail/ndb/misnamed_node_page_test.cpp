// A page of the node index that is not what its parent names (a leaf read twice, or one that a
// flipped bit in its parent's pointer leads to), or a leaf with one entry copied over the next,
// costs the messages of its own ids alone, each message still found shown once, and the lost
// counted as e-mail or apart by the class their contents table gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/export/export_names.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/message_object.h"
#include "mail/pff/item_properties.h"
#include "tests/mail/ndb/damaged_mailbox_checks.h"
#include "tests/mail/ndb/damaged_node_index_fixture.h"
#include "tests/mail/support/attachment_report_reader.h"

namespace {

using ndbtest::DamagedNodeIndex;
using testsupport::LargestFolder;

// A page that is not what its parent names (a leaf read twice, or one that a flipped bit in its
// parent's pointer leads to, the parent then failing its checksum), or a leaf with one entry copied
// over the next and its checksum made right, costs the messages of its own ids alone: each
// message still found is shown once, the lost e-mail alone is the folder's unreadable count and
// has a damaged row with its date from the contents table, and the conversion counts the lost
// appointments apart. With its checksum left wrong, that leaf is not trusted in part and costs
// all of its messages. A contents table that cannot be read leaves only the folder's content
// count: the lost are counted as e-mail, whatever their class.
TEST_F(DamagedNodeIndex, APageNotWhatItsParentNamesCostsItsOwnMessagesOnce) {
  const ndb::Bytes intactBytes = Generated("appointments.pst", {31, 1, 600, 0, 0, true, false});
  const std::unique_ptr<ndb::NdbFile> intact = OpenInPlace(intactBytes);
  ASSERT_NE(intact, nullptr);
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact->Header().format);
  const ndbtest::NodeLeafFinder leafOf(*intact, intactBytes);
  // Every message by node id, with its subject, date and whether it is e-mail.
  struct Message {
    std::string subject;
    std::string date;
    bool email = false;
  };
  std::map<uint32_t, Message> messages;
  for (const ndb::NodeEntry& node : intact->Nodes()) {
    if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalMessage) continue;
    ndb::MessageRowFields fields = ndb::MessageObject(*intact, node).RowFields();
    messages[node.nid] = {StripSubjectMarker(fields.subject), FormatExportDateText(fields.deliveryTime),
                          ndb::ClassifyMessageClass(fields.messageClass) != ndb::MessageKind::kOther};
  }
  std::vector<uint32_t> ids;
  for (const auto& [nid, message] : messages) ids.push_back(nid);
  const std::vector<uint64_t> leaves = leafOf.LeavesInOrder();
  // The damaged leaf lists e-mail and an appointment, and comes after another leaf.
  const std::map<uint32_t, uint64_t> messageLeaves = ndbtest::MessageLeaves(*intact, leafOf);
  const auto onLeafOf = [&messageLeaves](uint64_t page) {
    return ndbtest::MessagesOn(messageLeaves, [page](uint64_t leaf) { return leaf == page; });
  };
  const auto leafAt = std::find_if(leaves.begin() + 1, leaves.end(), [&](uint64_t page) {
    const std::set<uint32_t> listed = onLeafOf(page);
    return std::any_of(listed.begin(), listed.end(), [&](uint32_t nid) { return messages[nid].email; }) &&
           std::any_of(listed.begin(), listed.end(), [&](uint32_t nid) { return !messages[nid].email; });
  });
  ASSERT_NE(leafAt, leaves.end());
  const uint64_t leaf = *leafAt;
  const uint64_t leafBefore = *std::prev(leafAt);
  const std::set<uint32_t> onLeaf = onLeafOf(leaf);
  // The entry copied over: the first message of the leaf after its first entry.
  const size_t entrySize = 4 * layout.width;
  const unsigned entries = intactBytes[leaf + layout.pageMetaAt];
  unsigned copiedOver = 1;
  while (copiedOver < entries &&
         ndb::NodeType(static_cast<uint32_t>(ndb::LoadLe(&intactBytes[leaf + copiedOver * entrySize], 4))) !=
             ndb::kNodeTypeNormalMessage) {
    ++copiedOver;
  }
  ASSERT_LT(copiedOver, entries);
  const uint32_t copiedOverNid = static_cast<uint32_t>(ndb::LoadLe(&intactBytes[leaf + copiedOver * entrySize], 4));
  const uint32_t folderNid = intact->FindNode(ids.front())->parentNid;
  const ndb::NodeEntry* contentsTable = intact->FindNode(ndb::CompanionNid(folderNid, ndb::kNodeTypeContentsTable));
  ASSERT_NE(contentsTable, nullptr);
  const std::optional<ndb::BlockEntry> tableBlock = intact->FindBlock(contentsTable->dataBid);
  ASSERT_TRUE(tableBlock.has_value());
  ASSERT_NE(leafOf(contentsTable->nid), leaf);
  // An appointment elsewhere whose data are damaged as well: with no table to name its class,
  // it counts as e-mail.
  const auto appointment = std::find_if(messages.begin(), messages.end(), [&](const auto& entry) {
    return !entry.second.email && onLeaf.count(entry.first) == 0;
  });
  ASSERT_NE(appointment, messages.end());
  const std::optional<ndb::BlockEntry> appointmentBlock =
      intact->FindBlock(intact->FindNode(appointment->first)->dataBid);
  ASSERT_TRUE(appointmentBlock.has_value());

  struct Case {
    const char* name;
    std::function<void(ndb::Bytes&)> damage;
    std::set<uint32_t> lost;
    bool listed;  // the contents table still reads: the lost are known by their rows
  };
  const auto copyEntry = [&](ndb::Bytes& b) {
    ndbtest::CopyLeafEntry(intactBytes, b, layout, leaf, copiedOver - 1, copiedOver, false);
  };
  const auto copyLeaf = [&](ndb::Bytes& b) {
    std::copy_n(intactBytes.begin() + static_cast<std::ptrdiff_t>(leafBefore), layout.pageSize,
                b.begin() + static_cast<std::ptrdiff_t>(leaf));
  };
  // The entry of the leaf's parent that leads to it: a bit of its offset flipped leads elsewhere,
  // and the parent then fails its checksum.
  uint64_t parent = intact->Header().nodeTreeRoot.offset;
  uint64_t pointer = 0;
  while (pointer == 0) {
    const unsigned level = intactBytes[parent + layout.pageMetaAt + 3];
    const unsigned count = intactBytes[parent + layout.pageMetaAt];
    ASSERT_GT(level, 0u);
    uint64_t next = 0;
    for (unsigned i = 0; i < count; ++i) {
      const uint64_t entry = parent + i * 3 * layout.width;
      if (ndb::LoadLe(&intactBytes[entry], layout.width) > *onLeaf.begin()) break;
      next = ndb::LoadLe(&intactBytes[entry + 2 * layout.width], layout.width);
      if (level == 1 && next == leaf) pointer = entry + 2 * layout.width;
    }
    parent = next;
  }
  const Case cases[] = {
      {"a leaf read twice", copyLeaf, onLeaf, true},
      {"a bit flipped in the pointer to a leaf", [&](ndb::Bytes& b) { b[pointer + 1] ^= 0x02; }, onLeaf, true},
      {"an entry copied over the next",
       [&](ndb::Bytes& b) { ndbtest::CopyLeafEntry(intactBytes, b, layout, leaf, copiedOver - 1, copiedOver, true); },
       {copiedOverNid}, true},
      // A leaf that fails its checksum is not trusted in part.
      {"an entry copied over the next, the checksum left wrong", copyEntry, onLeaf, true},
      {"a leaf read twice and the contents table unreadable",
       [&](ndb::Bytes& b) {
         copyLeaf(b);
         ndbtest::ZeroBytes(b, tableBlock->offset, tableBlock->size);
         ndbtest::ZeroBytes(b, appointmentBlock->offset, appointmentBlock->size);
       },
       onLeaf, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.lost.empty());
    ASSERT_LT(c.lost.size(), messages.size());
    std::set<uint32_t> lostEmail;
    std::set<std::string> lostEmailSubjects;
    int32_t lostAppointments = 0;
    int32_t intactEmail = 0;
    for (const auto& [nid, message] : messages) intactEmail += message.email ? 1 : 0;
    for (const uint32_t nid : c.lost) {
      if (messages[nid].email) {
        lostEmail.insert(nid);
        lostEmailSubjects.insert(messages[nid].subject);
      } else {
        ++lostAppointments;
      }
    }
    ASSERT_FALSE(lostEmail.empty());
    const std::filesystem::path path = WriteChanged(intactBytes, c.damage, "not-named.pst");

    PstArchive archive;
    ASSERT_TRUE(ndbtest::OpenOnTheNodeDatabase(archive, path));
    const int32_t folder = LargestFolder(archive);
    // Each row once: a set of identifiers counts a message shown twice once.
    const std::set<uint32_t> rows = ndbtest::ReadRows(archive, folder, false);
    EXPECT_EQ(archive.GetFolderMessageIndices(folder).size(), rows.size());
    for (const uint32_t nid : c.lost) EXPECT_EQ(rows.count(nid), 0u) << nid;
    const int32_t counted =
        c.listed ? static_cast<int32_t>(lostEmail.size()) : static_cast<int32_t>(c.lost.size()) + 1;
    EXPECT_EQ(static_cast<int32_t>(rows.size()), intactEmail - static_cast<int32_t>(lostEmail.size()));
    EXPECT_EQ(archive.folders[folder].unreadableMessages, counted);

    // A damaged row for each lost e-mail, dated as its message; none for appointments.
    const testsupport::ReportFile report = ExportReport(archive, folder, "export-not-named");
    ASSERT_TRUE(report.wellFormed);
    const std::multimap<std::string, std::string> damaged = ndbtest::DamagedRows(report);
    for (const auto& row : damaged) {
      if (row.first.empty()) continue;  // the damaged appointment, which no table names
      const auto message = std::find_if(messages.begin(), messages.end(),
                                        [&](const auto& entry) { return entry.second.subject == row.first; });
      ASSERT_NE(message, messages.end()) << row.first;
      EXPECT_EQ(row.second, message->second.date) << row.first;
    }
    EXPECT_EQ(ndbtest::SubjectsOf(damaged), c.listed ? lostEmailSubjects : std::set<std::string>{""});

    const testsupport::ManifestRun run = ConvertWithoutTheLibrary(path, "manifest-not-named").run;
    EXPECT_EQ(run.written, intactEmail - static_cast<int32_t>(lostEmail.size()));
    EXPECT_EQ(run.leftOut.damagedMessages, counted);
    EXPECT_EQ(run.leftOut.damagedOtherItems, c.listed ? lostAppointments : 0);
  }
}

}  // namespace
