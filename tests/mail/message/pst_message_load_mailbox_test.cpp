// Full message loads and the recovery open on the real mailboxes through Debian's libpff.
#include <gtest/gtest.h>

#include <filesystem>

#include "mail/archive/damage_flags.h"
#include "mail/archive/pst_archive.h"
#include "mail/message/pst_message.h"
#include "tests/mail/support/pst_log_capture.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace fs = std::filesystem;
using brantic::PstMessage;
using brantic::PstMessageInfo;

namespace {

// The fixture folder comes from the TAMBLET_FIXTURE_DIR definition given at build time.
const fs::path kFixtures = TAMBLET_FIXTURE_DIR;

class MailboxLoadTest : public ::testing::TestWithParam<const char*> {
 protected:
  // A missing fixture skips the test instead of failing it.
  void SetUp() override {
    mailbox_ = kFixtures / GetParam();
    if (!fs::exists(mailbox_)) GTEST_SKIP() << "fixture missing: " << mailbox_;
  }

  fs::path mailbox_;
  testsupport::ScratchRuntimeFolder scratch_;
  testsupport::PstLogCapture log_;
  PstArchive archive_;
  std::string error_;
};

TEST_P(MailboxLoadTest, EveryRowLoadsWithTheFieldsOfItsRow) {
  // Set before Open so each row records its attachment count, which each load must then match.
  archive_.countAttachments = true;
  ASSERT_TRUE(archive_.Open(mailbox_, error_, false)) << error_;
  ASSERT_FALSE(archive_.messages.empty());
  std::size_t withBody = 0;
  for (const PstMessageInfo& row : archive_.messages) {
    SCOPED_TRACE(row.subject);
    PstMessage message;
    ASSERT_TRUE(archive_.LoadMessageForRow(row, message, error_)) << error_;
    EXPECT_EQ(message.subject, row.subject);
    EXPECT_EQ(message.senderName, row.senderName);
    EXPECT_EQ(message.senderEmailAddress, row.senderAddress);
    EXPECT_EQ(message.displayTo, row.displayTo);
    // The row's delivery time is the message's delivery time, or its submit time when that is 0.
    EXPECT_EQ(message.deliveryTime != 0 ? message.deliveryTime : message.submitTime,
              row.deliveryTime);
    // rfind at position 0 is a prefix test: each message class must start with "IPM.".
    EXPECT_EQ(message.messageClass.rfind("IPM.", 0), 0u) << message.messageClass;
    if (!message.htmlBody.empty() || !message.textBody.empty()) ++withBody;
    if (!row.displayTo.empty()) {
      EXPECT_FALSE(message.recipients.empty());
    }
    EXPECT_EQ(static_cast<int32_t>(message.attachments.size()), row.attachmentCount);
    EXPECT_EQ(message.recoveryFlags & brantic::kDamageMask, 0u);
  }
  EXPECT_GT(withBody, 0u);  // a message may keep only a compressed RTF body
  EXPECT_FALSE(archive_.IsLibraryFaulted());
}

// A first open without recovery counts the folders of the tree. Reopening with recoverOnOpen must
// add exactly the folders recovered by identifier, plus one each for the recovered and lost-found
// folders whose index is set. It must also log one scan line and let every message of a virtual
// folder load.
TEST_P(MailboxLoadTest, RecoveryOpenKeepsTheTreeAndLogsTheScan) {
  ASSERT_TRUE(archive_.Open(mailbox_, error_, true)) << error_;
  const std::size_t treeFolders = archive_.folders.size();
  archive_.Close();

  archive_.recoverOnOpen = true;
  ASSERT_TRUE(archive_.Open(mailbox_, error_, true)) << error_;
  const std::vector<std::string> scan = log_.LinesTagged("recover_scan");
  ASSERT_EQ(scan.size(), 1u);
  // The scan line must start with "flags=0x01 items=", then the recovered item count, then a
  // space.
  EXPECT_EQ(scan[0].rfind("flags=0x01 items=" + std::to_string(archive_.recoveredItemCount) + " ", 0),
            0u)
      << scan[0];
  EXPECT_EQ(archive_.folders.size() - treeFolders,
            archive_.recoveredFolderByIdentifier.size() +
                (archive_.recoveredFolderIndex >= 0 ? 1 : 0) +
                (archive_.lostFoundFolderIndex >= 0 ? 1 : 0));
  for (const PstFolderInfo& folder : archive_.folders) {
    if (!folder.isVirtual) continue;
    for (const int32_t index : folder.cacheIndices) {
      PstMessage message;
      EXPECT_TRUE(archive_.LoadMessageForRow(archive_.messages[index], message, error_)) << error_;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MailboxLoadTest,
                         ::testing::Values("enron.pst", "pstextractortest@outlook.com.ost",
                                           "pstextractortestpdf@outlook.com.ost"),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "EnronPst"
                                              : info.index == 1 ? "TestOst"
                                                                : "TestPdfOst");
                         });

}  // namespace
