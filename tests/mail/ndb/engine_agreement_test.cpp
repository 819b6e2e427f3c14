// The node database's folder tree beside the engine's own: the same folders with the same
// message counts and names, on the real mailbox and on a generated one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "mail/archive/pst_archive.h"
#include "mail/helpers/wide_text.h"
#include "mail/ndb/folder_tree.h"
#include "tests/mail/support/mailbox_under_test.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace {

struct Mailbox {
  const char* name;
  const char* file;  // null for a generated mailbox
};

// The engine's library turns characters beyond the basic plane (surrogate pairs) into other
// characters; such names are read correctly here and left out of the comparison.
bool WithinBasicPlane(const std::string& utf8) {
  return std::none_of(utf8.begin(), utf8.end(),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xF8) == 0xF0; });
}

void PrintTo(const Mailbox& mailbox, std::ostream* out) { *out << mailbox.name; }

class EngineAgreement : public ::testing::TestWithParam<Mailbox> {};

TEST_P(EngineAgreement, FoldersCountsAndNamesMatchTheEngine) {
  testsupport::ScratchRuntimeFolder runtime;
  // Nested folders in several scripts.
  const pstwriter::GeneratorRecipe recipe{5, 9, 120, 1, 500, true, true};
  std::filesystem::path path =
      testsupport::MailboxUnderTest(TAMBLET_FIXTURE_DIR, GetParam().file, recipe, runtime.path());

  std::string refusal;
  auto file = ndb::NdbFile::Open(path, refusal);
  ASSERT_TRUE(file) << refusal;
  std::map<uint32_t, ndb::FolderSummary> ours;
  for (ndb::FolderSummary& folder : ndb::ListFolderTree(*file)) ours[folder.nid] = folder;

  PstArchive archive;
  std::string error;
  ASSERT_TRUE(archive.Open(path, error, true)) << error;
  size_t compared = 0;
  for (int32_t index = 0; index < static_cast<int32_t>(archive.folders.size()); ++index) {
    const PstFolderInfo& folder = archive.folders[index];
    if (folder.isVirtual) continue;
    auto it = ours.find(folder.identifier);
    ASSERT_NE(it, ours.end()) << std::hex << folder.identifier;
    EXPECT_EQ(it->second.messageCount, static_cast<uint32_t>(archive.GetFolderMessageCount(index)))
        << it->second.name;
    if (!it->second.name.empty() && WithinBasicPlane(it->second.name)) {
      EXPECT_EQ(it->second.name, WideToUtf8(folder.name));
    }
    ++compared;
  }
  EXPECT_GT(compared, 3u);
  EXPECT_GE(ours.size(), compared);
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, EngineAgreement,
                         ::testing::Values(Mailbox{"EnronPst", "enron.pst"},
                                           Mailbox{"Generated", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
