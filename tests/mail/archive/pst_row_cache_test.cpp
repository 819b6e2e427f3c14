// The archive's row cache over many folders: taking the first page of one folder after
// another grows the cache geometrically, so the rows cached so far are not moved once per
// folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace {

TEST(RowCache, GrowsGeometricallyAcrossManySmallFolders) {
  testsupport::ScratchRuntimeFolder scratch;
  const auto mailbox = scratch.path() / "many-folders.pst";
  pstwriter::WriteGeneratedMailbox(mailbox, {5, 400, 1200, 0, 0, false, false});
  PstArchive archive;
  std::string error;
  ASSERT_TRUE(archive.Open(mailbox, error, true)) << error;
  int foldersWithMail = 0;
  int moves = 0;
  for (int32_t folder = 0; folder < static_cast<int32_t>(archive.folders.size()); ++folder) {
    if (archive.GetFolderMessageCount(folder) == 0) continue;
    ++foldersWithMail;
    std::vector<brantic::PstMessageInfo> page;
    int32_t next = 0;
    ASSERT_TRUE(archive.LoadMessagePage(folder, 0, 100, next, page, error, true)) << error;
    const brantic::PstMessageInfo* before = archive.messages.data();
    archive.AppendMessagePage(folder, std::move(page), next);
    if (archive.messages.data() != before) ++moves;
  }
  ASSERT_GT(foldersWithMail, 200);
  EXPECT_LE(moves, 16) << foldersWithMail << " folders, " << archive.messages.size() << " rows";
}

}  // namespace
