// The conversion manifest written over a fake libpff table.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mail/conversion/ost_manifest.h"
#include "mail/helpers/file_helpers.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/mailbox_file.h"
#include "mail/pff/message_property_ids.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/mail/support/fake_pff_mailbox.h"
#include "tests/mail/support/unix_filetime.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using testsupport::FakeMailbox;
using testsupport::FakeMessage;
using testsupport::MakeAttachment;
using testsupport::MakeMail;

namespace {

// The constructor writes an 8192-byte file so the mailbox path exists, and creates the folder that
// will hold the attachment data file.
class ManifestFakeTest : public ::testing::Test {
 protected:
  ManifestFakeTest() {
    std::ofstream(path_) << std::string(8192, 'x');
    fs::create_directories(attachments_);
  }

  // The manifest of one pass over the mailbox from its mail root.
  std::string Manifest(bool includeImages = true, int32_t maximum = 0,
                       const brantic::MessageSkipFilter* filter = nullptr) {
    // The pass opens the mailbox through guarded calls and writes from its root to a string.
    // FinishData must succeed and the message count is saved in written_. The file is closed
    // before the open-item check, so every handle must be released by then.
    testsupport::FakeLibpff fake(mailbox_);
    GuardedPffCalls calls("test");
    MailboxFile file(calls);
    EXPECT_EQ(file.Open(path_), MailboxFile::OpenResult::kOpened);
    std::ostringstream out;
    // includeImages decides whether image attachments and the HTML that references them are
    // written.
    brantic::ManifestFiles files(attachments_, includeImages);
    brantic::ManifestPass pass{calls, [&file] { return file.file(); }, nullptr, file.size(), files, maximum, filter, out};
    brantic::WriteManifest(pass, file.root());
    EXPECT_TRUE(files.FinishData());
    written_ = pass.written;
    file.Close();
    EXPECT_EQ(fake.counters().liveItems, 0);
    return out.str();
  }

  testsupport::ScratchFolder scratch_;
  fs::path path_ = scratch_.path() / "mailbox.pst";
  fs::path attachments_ = scratch_.path() / "att";
  FakeMailbox mailbox_;
  // written_ is the number of messages the last Manifest call wrote.
  int32_t written_ = 0;
};

// Folders with no mail anywhere below them, such as Empty and AlsoEmpty, are left out. The root
// object is written with an empty message list. A message without a subject marker, date or flags
// omits those keys and reads as "read":true.
TEST_F(ManifestFakeTest, MessageObjects) {
  FakeMessage full = MakeMail("Say \"hi\"\\\t\x01", testsupport::FiletimeFromUnixSeconds(0), {MakeAttachment("a.txt", "AAA")});
  full.strings[brantic::kPropertySenderName] = "Ann";
  full.strings[brantic::kPropertySenderAddress] = "ann@x.org";
  full.strings[brantic::kPropertyDisplayTo] = " Bob ;\tCarol\r; ;";
  // Flags 0x22 are written as 34 and give "read":false.
  full.integers[brantic::kPropertyMessageFlags] = 0x22;  // unread, unmodified, from me
  full.strings[brantic::kPropertyInternetMessageId] = "<id@x.org>";
  full.htmlBody = "<p>x</p>";
  full.attachmentItems[0].strings[brantic::kPropertyAttachMimeTag] = "text/plain";
  FakeMessage bare = MakeMail("");
  const int inbox = testsupport::AddFolder(mailbox_, 0, "Inbox", 10);
  const int empty = testsupport::AddFolder(mailbox_, 0, "Empty", 11);
  testsupport::AddFolder(mailbox_, empty, "AlsoEmpty", 12);
  mailbox_.folders[inbox].messages = {full, bare};
  testsupport::AddFolder(mailbox_, 0, "Other", 13);
  mailbox_.folders.back().messages = {MakeMail("o")};

  // All attachment bytes go into one data.bin. Each attachment records the path, offset and length
  // of its range there.
  const std::string file = (attachments_ / "data.bin").string();
  EXPECT_EQ(Manifest(),
            "{\"compatibilityMode\":\"Outlook2010RTM\",\"root\":{\"messages\":[],\"folders\":["
            "{\"name\":\"Inbox\",\"messages\":["
            "{\"subject\":\"Say \\\"hi\\\"\\\\\\t\\u0001\",\"subjectMarker\":0,\"bodyHtml\":\"<p>x</p>\","
            "\"from\":{\"name\":\"Ann\",\"email\":\"ann@x.org\"},"
            "\"recipients\":[{\"name\":\"Bob\",\"email\":\"\",\"type\":\"to\"},"
            "{\"name\":\"Carol\\r\",\"email\":\"\",\"type\":\"to\"}],\"messageId\":\"<id@x.org>\","
            "\"date\":\"1970-01-01T00:00:00Z\",\"times\":{\"delivery\":116444736000000000},\"read\":false,"
            "\"flags\":34,\"attachments\":[{\"name\":\"a.txt\",\"mime\":\"text/plain\",\"path\":\"" + file +
                "\",\"offset\":0,\"length\":3}]},"
            "{\"subject\":\"\",\"from\":{\"name\":\"\",\"email\":\"\"},\"recipients\":[],\"read\":true,"
            "\"attachments\":[]}],\"folders\":[]},"
            "{\"name\":\"Other\",\"messages\":[{\"subject\":\"o\",\"subjectMarker\":0,\"from\":{\"name\":\"\",\"email\":\"\"},"
            "\"recipients\":[],\"read\":true,\"attachments\":[]}],\"folders\":[]}]}}");
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  EXPECT_EQ(bytes, "AAA");
  // Three messages are written: the two in Inbox and the one in Other.
  EXPECT_EQ(written_, 3);
}

TEST_F(ManifestFakeTest, MaximumAndFilterLeaveOutMessagesAndEmptyFolders) {
  const int a = testsupport::AddFolder(mailbox_, 0, "A", 10);
  const int b = testsupport::AddFolder(mailbox_, 0, "B", 11);
  const int c = testsupport::AddFolder(mailbox_, b, "C", 12);
  for (int i = 0; i < 5; ++i) mailbox_.folders[a].messages.push_back(MakeMail("a" + std::to_string(i)));
  FakeMessage note = MakeMail("note");
  note.type = 14;
  mailbox_.folders[b].messages = {note};
  mailbox_.folders[c].messages = {MakeMail("c0")};
  const std::string all = Manifest();
  // The count is five in A plus c0; the type 14 note in B is not counted.
  EXPECT_EQ(written_, 6);
  // B holds no e-mail of its own but C below it does.
  EXPECT_NE(all.find("{\"name\":\"B\",\"messages\":[],\"folders\":[{\"name\":\"C\",\"messages\":["),
            std::string::npos);
  // A maximum of 4 stops after a0 to a3, so B and its subtree are never written.
  const std::string limited = Manifest(true, 4);
  EXPECT_EQ(written_, 4);
  EXPECT_NE(limited.find("\"a3\""), std::string::npos);
  EXPECT_EQ(limited.find("\"a4\""), std::string::npos);
  EXPECT_EQ(limited.find("\"B\""), std::string::npos);
  // Skipping every message of A removes folder A entirely, while C below B still appears.
  const brantic::MessageSkipFilter skipA = [](const std::wstring& path, int32_t) { return path == L"A"; };
  const std::string filtered = Manifest(true, 0, &skipA);
  EXPECT_EQ(written_, 1);
  EXPECT_EQ(filtered.find("\"A\""), std::string::npos);
  EXPECT_NE(filtered.find("\"c0\""), std::string::npos);
}

TEST_F(ManifestFakeTest, AttachedMessagesStayMessagesEightLevelsDeep) {
  // Folder "Hidden" holds a chain: each message carries the next as an attached message.
  const int hidden = testsupport::AddFolder(mailbox_, 0, "Hidden", 20);
  constexpr int kChain = 10;
  for (int level = 0; level < kChain; ++level) {
    FakeMessage inner = MakeMail("level" + std::to_string(level + 1), 0, {MakeAttachment("in.txt", "IN")});
    if (level + 1 < kChain) {
      testsupport::FakeAttachment next;
      // Type 'i' marks an attachment that carries an item instead of file data.
      next.type = 'i';
      next.attachedItem = testsupport::FakeItemRef{hidden, level + 1};
      next.strings[brantic::kPropertyAttachLongFileName] = "next.msg";
      inner.attachmentItems.push_back(next);
    }
    mailbox_.folders[hidden].messages.push_back(inner);
  }
  const int inbox = testsupport::AddFolder(mailbox_, 0, "Inbox", 10);
  FakeMessage outer = MakeMail("outer");
  testsupport::FakeAttachment first;
  first.type = 'i';
  first.attachedItem = testsupport::FakeItemRef{hidden, 0};
  first.data = "internal item bytes";
  outer.attachmentItems.push_back(first);
  mailbox_.folders[inbox].messages = {outer};
  const brantic::MessageSkipFilter onlyInbox = [](const std::wstring& path, int32_t) { return path != L"Inbox"; };
  const std::string manifest = Manifest(true, 0, &onlyInbox);
  EXPECT_EQ(written_, 1);
  // The internal item bytes of the first attachment are never written. Nesting stops after eight
  // levels, so level9 is absent.
  EXPECT_EQ(manifest.find("internal item bytes"), std::string::npos);
  for (int level = 1; level <= 8; ++level) {
    EXPECT_NE(manifest.find("\"message\":{\"subject\":\"level" + std::to_string(level) + "\""), std::string::npos)
        << level;
  }
  EXPECT_EQ(manifest.find("level9"), std::string::npos);
  // Every attached message keeps its own file attachment, its range of the data file; nothing
  // holds the internal bytes.
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(attachments_ / "data.bin", bytes));
  // Eight copies of "IN" means one in.txt per written level, at offsets 0, 2, 4 and up to 14.
  EXPECT_EQ(bytes, "ININININININININ");
  for (int offset = 0; offset < 16; offset += 2) {
    EXPECT_NE(manifest.find("\"offset\":" + std::to_string(offset) + ",\"length\":2}"), std::string::npos)
        << offset;
  }
}

TEST_F(ManifestFakeTest, AnUnwritableDataFileFailsTheDataInsteadOfDroppingAttachments) {
  // The data file's folder does not exist. Writing the data fails and is recorded as failed, the
  // record gets no data file, and FinishData reports the failure.
  brantic::ManifestFiles files(scratch_.path() / "missing" / "att", true);
  brantic::ManifestAttachment record;
  const auto produce = [](const brantic::ManifestFiles::DataSink& sink) {
    sink("AAA", 3);
    return true;
  };
  EXPECT_FALSE(files.AppendData(produce, record));
  EXPECT_TRUE(files.DataFailed());
  EXPECT_TRUE(record.dataFile.empty());
  EXPECT_FALSE(files.FinishData());
}

TEST_F(ManifestFakeTest, WithoutImages) {
  FakeMessage onlyImage = MakeMail("img", 0, {MakeAttachment("logo.png", "PNG", "logo@x"), MakeAttachment("", "x"),
                                              MakeAttachment("", "y"), MakeAttachment("empty", "")});
  onlyImage.htmlBody = "<img src=\"cid:logo@x\">";
  onlyImage.plainBody = "plain text";
  // Seven fillers put the image mail at index 7, the only index the filter keeps.
  std::vector<FakeMessage> messages(7, MakeMail("filler"));
  messages.push_back(onlyImage);
  mailbox_.folders[0].messages = messages;
  const brantic::MessageSkipFilter onlyLast = [](const std::wstring&, int32_t index) { return index != 7; };
  // Without images, the logo referenced by its content id is dropped together with the HTML, and
  // the plain body is written instead.
  const std::string manifest = Manifest(false, 0, &onlyLast);
  EXPECT_NE(manifest.find("\"bodyPlain\":\"plain text\""), std::string::npos);
  EXPECT_EQ(manifest.find("logo"), std::string::npos);
  const std::string data = (attachments_ / "data.bin").string();
  // Unnamed attachments are named by their 1-based position among all attachments, counting the
  // dropped logo, so they become 002 and 003.
  EXPECT_NE(manifest.find("\"name\":\"attachment_002.bin\",\"path\":\"" + data + "\",\"offset\":0,\"length\":1}"),
            std::string::npos);
  EXPECT_NE(manifest.find("\"name\":\"attachment_003.bin\",\"path\":\"" + data + "\",\"offset\":1,\"length\":1}"),
            std::string::npos);
  EXPECT_EQ(manifest.find("attachment_004"), std::string::npos);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(data, bytes));
  // Only "xy" reaches the data file; the logo bytes are not written.
  EXPECT_EQ(bytes, "xy");
  // With images, the logo keeps its name and content id, and the HTML body is written.
  const std::string withImages = Manifest(true, 0, &onlyLast);
  EXPECT_NE(withImages.find("\"name\":\"logo.png\",\"cid\":\"logo@x\""), std::string::npos);
  EXPECT_NE(withImages.find("\"bodyHtml\":\"<img src=\\\"cid:logo@x\\\">\""), std::string::npos);
}

}  // namespace
