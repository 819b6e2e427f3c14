// The collection over the node database beside the library's walk, on the real mailboxes
// (PST and offline stores with 4 KiB pages) and a generated one: the same records in the
// same order.
#include <gtest/gtest.h>

#include "mail/collection/collect_pst_messages.h"
#include "tests/mail/support/mailbox_under_test.h"
#include "tests/support/scratch_folder.h"

namespace {

using brantic::CollectedMessage;
using brantic::CollectionReader;

using testsupport::MailboxCase;

// Each case is either a fixture file under TAMBLET_FIXTURE_DIR or, for "Generated", a null file
// name.
class CollectionReaders : public ::testing::TestWithParam<MailboxCase> {};

TEST_P(CollectionReaders, NodeDatabaseRecordsEqualTheLibrarysWalk) {
  testsupport::ScratchFolder scratch;
  // MailboxUnderTest is given both the fixture file name and this recipe. The Generated case has
  // no file name.
  const pstwriter::GeneratorRecipe recipe{5, 4, 60, 3, 500, true, true};
  const std::filesystem::path path =
      testsupport::MailboxUnderTest(TAMBLET_FIXTURE_DIR, GetParam().file, recipe, scratch.path());
  std::vector<CollectedMessage> ours;
  std::vector<CollectedMessage> theirs;
  // The default reader is compared with the kLibraryOnly walk. Both must return the same number of
  // records, and more than one, so that order is also checked.
  ASSERT_TRUE(brantic::CollectPstMessages(path, ours));
  ASSERT_TRUE(brantic::CollectPstMessages(path, theirs, CollectionReader::kLibraryOnly));
  ASSERT_EQ(ours.size(), theirs.size());
  EXPECT_GT(ours.size(), 1u);
  for (size_t i = 0; i < ours.size(); ++i) {
    // Each failure is tagged with the index of the record that differs.
    SCOPED_TRACE(i);
    EXPECT_EQ(ours[i].folderPath, theirs[i].folderPath);
    EXPECT_EQ(ours[i].messageIndex, theirs[i].messageIndex);
    EXPECT_EQ(ours[i].sequence, theirs[i].sequence);
    EXPECT_EQ(ours[i].subject, theirs[i].subject);
    EXPECT_EQ(ours[i].senderEmail, theirs[i].senderEmail);
    EXPECT_EQ(ours[i].sender, theirs[i].sender);
    EXPECT_EQ(ours[i].recipientKey, theirs[i].recipientKey);
    EXPECT_EQ(ours[i].attachmentKey, theirs[i].attachmentKey);
    EXPECT_EQ(ours[i].bodyHash, theirs[i].bodyHash);
    EXPECT_EQ(ours[i].deliveryTime, theirs[i].deliveryTime);
    EXPECT_EQ(ours[i].dateText, theirs[i].dateText);
    EXPECT_EQ(ours[i].messageSize, theirs[i].messageSize);
  }
}

// Each case's name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Mailboxes, CollectionReaders,
    ::testing::Values(MailboxCase{"EnronPst", "enron.pst"},
                      MailboxCase{"TestOst", "pstextractortest@outlook.com.ost"},
                      MailboxCase{"TestPdfOst", "pstextractortestpdf@outlook.com.ost"},
                      MailboxCase{"Generated", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
