// The summary line of a full load is written for the first 20 loads of a process only; this
// binary holds no other load.
#include <gtest/gtest.h>

#include "mail/message/pst_message.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/mail/support/pst_log_capture.h"

namespace {

class LoadSummaryLogTest : public testsupport::FakeArchiveFixture {
 protected:
  testsupport::PstLogCapture log_;
};

TEST_F(LoadSummaryLogTest, OnlyTheFirstTwentyLoadsWriteTheirLine) {
  testsupport::FakeMessage mail = testsupport::MakeMail("Hello", 5);
  mail.plainBody = "body";
  mailbox_.folders[0].messages.assign(21, mail);
  ASSERT_TRUE(Open()) << error_;
  for (int32_t position = 0; position < 21; ++position) {
    brantic::PstMessageInfo row;
    row.folderIndex = 0;
    row.messageIndex = position;
    brantic::PstMessage message;
    ASSERT_TRUE(archive_.LoadMessageForRow(row, message, error_)) << error_;
    EXPECT_EQ(log_.LinesTagged("nolk_source").size(), std::min(position + 1, 20));
  }
  EXPECT_EQ(log_.LinesTagged("nolk_source")[0],
            "folder=0 msg=0 hdr=0 subj=5 html=0 text=4 recip_rows=0 recip_kept=0 att=0 flags=n "
            "dates=010");
}

}  // namespace
