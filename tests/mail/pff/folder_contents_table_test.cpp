// The message classes a folder's contents table lists, and the export walk passing over what
// they mark as never e-mail.
#include "mail/pff/folder_contents_table.h"

#include <gtest/gtest.h>

#include "mail/archive/pst_archive.h"
#include "tests/mail/support/fake_archive_session.h"

using brantic::PstMessageInfo;
using brantic::PwxAttachment;
using brantic::PwxMsgAction;
using testsupport::FakeMessage;
using testsupport::MakeAttachment;
using testsupport::MakeMail;

namespace {

// The cases fix how classes are judged: case is ignored, so "ipm.appointment" counts like
// "IPM.Appointment"; "IPM.Appointment.Custom" is not counted as non-mail, so the item's own type
// still decides; "IPM.Schedule.Meeting" is non-mail while "IPM.TaskRequest", "IPM.Post" and the
// empty class are not.
TEST(NonMailMessageClass, FollowsTheLibrarysItemTypes) {
  const struct {
    const char* messageClass;
    bool nonMail;
  } cases[] = {
      {"IPM.Appointment", true},
      {"ipm.appointment", true},
      {"IPM.Contact", true},
      {"IPM.Task", true},
      {"IPM.StickyNote", true},
      {"IPM.Activity", true},
      {"IPM.DistList", true},
      {"IPM.Schedule.Meeting.Request", true},
      {"IPM.Schedule.Meeting.Resp.Pos", true},
      {"IPM.Note", false},
      {"IPM.Note.SMIME", false},
      {"REPORT.IPM.Note.NDR", false},
      {"IPM.Appointment.Custom", false},  // not a class the library knows: its own type decides
      {"IPM.Schedule.Meeting", true},
      {"IPM.TaskRequest", false},
      {"IPM.Post", false},
      {"", false},
  };
  for (const auto& [messageClass, nonMail] : cases)
    EXPECT_EQ(IsNonMailMessageClass(messageClass), nonMail) << messageClass;
}

// Sets the class the folder's contents table reports for the message; a message built without this
// call appears in no listed class.
FakeMessage Listed(FakeMessage message, std::string listedClass) {
  message.listedClass = std::move(listedClass);
  return message;
}

// An appointment here is a mail with one attachment and type 2; the walk tests expect such an item
// to be skipped once its type has been read, listed or not.
FakeMessage Appointment(std::string subject) {
  FakeMessage appointment = MakeMail(std::move(subject), 0, {MakeAttachment("a.ics", "a")});
  appointment.type = 2;
  return appointment;
}

class ContentsTableWalkTest : public testsupport::FakeArchiveFixture {
 protected:
  // Walks the root folder and returns the subjects of the rows it made.
  std::vector<std::string> WalkSubjects() {
    // Collects the subject of every row the walk hands over, answering Process for each so the
    // walk goes on to the attachments, whose file names land in attachments_.
    std::vector<std::string> subjects;
    EXPECT_TRUE(archive_.ForEachFolderMessage(
        0,
        [&](const PstMessageInfo& row) {
          subjects.push_back(row.subject);
          return PwxMsgAction::Process;
        },
        [&](const PwxAttachment& attachment) { attachments_.push_back(attachment.fileName); },
        error_))
        << error_;
    return subjects;
  }

  // Five items: one listed note, two listed with non-mail classes, and two without a listed class,
  // one of them an appointment, so both the table and the type check are exercised.
  void FillMixedFolder() {
    mailbox_.folders[0].messages = {
        Listed(MakeMail("note", 0, {MakeAttachment("n.txt", "n")}), "IPM.Note"),
        Listed(Appointment("listed appointment"), "IPM.Appointment"),
        Listed(Appointment("meeting"), "IPM.Schedule.Meeting.Request"),
        Appointment("unlisted appointment"),
        MakeMail("unlisted note", 0, {MakeAttachment("u.txt", "u")}),
    };
  }

  std::vector<std::string> attachments_;
};

// With the contents table, the two listed non-mail rows are dropped before their type is read; the
// listed note and the two unlisted items are typed, giving 3 reads, and the unlisted appointment
// is then skipped by its type.
TEST_F(ContentsTableWalkTest, ListedNonMailItemsAreNotRead) {
  FillMixedFolder();
  ASSERT_TRUE(Open()) << error_;

  EXPECT_EQ(WalkSubjects(), (std::vector<std::string>{"note", "unlisted note"}));
  EXPECT_EQ(attachments_, (std::vector<std::string>{"n.txt", "u.txt"}));
  EXPECT_EQ(counters().messageTypeReads, 3) << "only the note and the unlisted items are typed";
  EXPECT_EQ(counters().liveItems, 0);
}

// Nulling the sub-message entry point removes the contents table, so all five items are typed; the
// rows and attachments come out the same as with the table.
TEST_F(ContentsTableWalkTest, WithoutTheContentsTableEveryItemIsTyped) {
  FillMixedFolder();
  ASSERT_TRUE(Open([](LibpffApi& api) { api.libpff_folder_get_sub_messages = nullptr; })) << error_;

  EXPECT_EQ(WalkSubjects(), (std::vector<std::string>{"note", "unlisted note"}));
  EXPECT_EQ(attachments_, (std::vector<std::string>{"n.txt", "u.txt"}));
  EXPECT_EQ(counters().messageTypeReads, 5);
}

}  // namespace
