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

class ManifestFakeTest : public ::testing::Test {
 protected:
  ManifestFakeTest() {
    std::ofstream(path_) << std::string(8192, 'x');
    fs::create_directories(attachments_);
  }

  // The manifest of one pass over the mailbox from its mail root.
  std::string Manifest(int32_t start, int32_t end, bool includeImages = true, int32_t maximum = 0,
                       const brantic::MessageSkipFilter* filter = nullptr) {
    testsupport::FakeLibpff fake(mailbox_);
    GuardedPffCalls calls("test");
    MailboxFile file(calls);
    EXPECT_EQ(file.Open(path_), MailboxFile::OpenResult::kOpened);
    std::ostringstream out;
    brantic::ManifestPass pass{calls, file.size(), attachments_, includeImages, maximum, start, end, filter, out};
    brantic::WriteManifest(pass, file.root());
    numbered_ = pass.numbered;
    written_ = pass.written;
    file.Close();
    EXPECT_EQ(fake.counters().liveItems, 0);
    return out.str();
  }

  testsupport::ScratchFolder scratch_;
  fs::path path_ = scratch_.path() / "mailbox.pst";
  fs::path attachments_ = scratch_.path() / "att";
  FakeMailbox mailbox_;
  int32_t numbered_ = 0;
  int32_t written_ = 0;
};

TEST_F(ManifestFakeTest, MessageObjects) {
  FakeMessage full = MakeMail("Say \"hi\"\\\t\x01", testsupport::FiletimeFromUnixSeconds(0), {MakeAttachment("a.txt", "AAA")});
  full.strings[brantic::kPropertySenderName] = "Ann";
  full.strings[brantic::kPropertySenderAddress] = "ann@x.org";
  full.strings[brantic::kPropertyDisplayTo] = " Bob ;\tCarol\r; ;";
  full.integers[brantic::kPropertyMessageFlags] = 0;
  full.htmlBody = "<p>x</p>";
  full.attachmentItems[0].strings[brantic::kPropertyAttachMimeTag] = "text/plain";
  FakeMessage bare = MakeMail("");
  const int inbox = testsupport::AddFolder(mailbox_, 0, "Inbox", 10);
  const int empty = testsupport::AddFolder(mailbox_, 0, "Empty", 11);
  testsupport::AddFolder(mailbox_, empty, "AlsoEmpty", 12);
  mailbox_.folders[inbox].messages = {full, bare};
  testsupport::AddFolder(mailbox_, 0, "Other", 13);
  mailbox_.folders.back().messages = {MakeMail("o")};

  const std::string file = (attachments_ / "m00000_a001.bin").string();
  EXPECT_EQ(Manifest(0, 2000),
            "{\"compatibilityMode\":\"Outlook2010RTM\",\"root\":{\"messages\":[],\"folders\":["
            "{\"name\":\"Inbox\",\"messages\":["
            "{\"subject\":\"Say \\\"hi\\\"\\\\\\t\\u0001\",\"bodyHtml\":\"<p>x</p>\","
            "\"from\":{\"name\":\"Ann\",\"email\":\"ann@x.org\"},"
            "\"recipients\":[{\"name\":\"Bob\",\"email\":\"\",\"type\":\"to\"},"
            "{\"name\":\"Carol\\r\",\"email\":\"\",\"type\":\"to\"}],"
            "\"date\":\"1970-01-01T00:00:00Z\",\"read\":false,"
            "\"attachments\":[{\"path\":\"" + file + "\",\"name\":\"a.txt\",\"mime\":\"text/plain\"}]},"
            "{\"subject\":\"\",\"from\":{\"name\":\"\",\"email\":\"\"},\"recipients\":[],\"read\":true,"
            "\"attachments\":[]}],\"folders\":[]},"
            "{\"name\":\"Other\",\"messages\":[{\"subject\":\"o\",\"from\":{\"name\":\"\",\"email\":\"\"},"
            "\"recipients\":[],\"read\":true,\"attachments\":[]}],\"folders\":[]}]}}");
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  EXPECT_EQ(bytes, "AAA");
  EXPECT_EQ(numbered_, 3);
  EXPECT_EQ(written_, 3);
}

TEST_F(ManifestFakeTest, ChunksKeepEveryFolderAndNumberAlike) {
  const int a = testsupport::AddFolder(mailbox_, 0, "A", 10);
  const int b = testsupport::AddFolder(mailbox_, 0, "B", 11);
  for (int i = 0; i < 5; ++i) mailbox_.folders[a].messages.push_back(MakeMail("a" + std::to_string(i)));
  FakeMessage note = MakeMail("note");
  note.type = 14;
  mailbox_.folders[b].messages = {note, MakeMail("b0")};
  const std::string second = Manifest(3, 6);
  EXPECT_EQ(numbered_, 6);
  EXPECT_EQ(written_, 3);
  EXPECT_EQ(second.find("\"a2\""), std::string::npos);
  EXPECT_NE(second.find("\"a3\""), std::string::npos);
  EXPECT_NE(second.find("\"b0\""), std::string::npos);
  const std::string first = Manifest(0, 3);
  EXPECT_EQ(written_, 3);
  EXPECT_NE(first.find("{\"name\":\"B\",\"messages\":[],\"folders\":[]}"), std::string::npos);
  // A maximum stops the numbering; a filter takes no number.
  Manifest(0, 2000, true, 4);
  EXPECT_EQ(numbered_, 4);
  const brantic::MessageSkipFilter skipA = [](const std::wstring& path, int32_t) { return path == L"A"; };
  const std::string filtered = Manifest(0, 2000, true, 0, &skipA);
  EXPECT_EQ(numbered_, 1);
  EXPECT_NE(filtered.find("{\"name\":\"A\",\"messages\":[],\"folders\":[]}"), std::string::npos);
}

TEST_F(ManifestFakeTest, WithoutImages) {
  FakeMessage onlyImage = MakeMail("img", 0, {MakeAttachment("logo.png", "PNG", "logo@x"), MakeAttachment("", "x"),
                                              MakeAttachment("", "y"), MakeAttachment("empty", "")});
  onlyImage.htmlBody = "<img src=\"cid:logo@x\">";
  onlyImage.plainBody = "plain text";
  std::vector<FakeMessage> messages(7, MakeMail("filler"));
  messages.push_back(onlyImage);
  mailbox_.folders[0].messages = messages;
  const std::string manifest = Manifest(7, 8, false);
  EXPECT_NE(manifest.find("\"bodyPlain\":\"plain text\""), std::string::npos);
  EXPECT_EQ(manifest.find("logo"), std::string::npos);
  EXPECT_NE(manifest.find("m00007_a003.bin\",\"name\":\"attachment_003.bin\""), std::string::npos);
  EXPECT_NE(manifest.find("m00007_a002.bin\",\"name\":\"attachment_002.bin\""), std::string::npos);
  EXPECT_EQ(manifest.find("a004"), std::string::npos);
  EXPECT_FALSE(fs::exists(attachments_ / "m00007_a001.bin"));
  const std::string withImages = Manifest(7, 8, true);
  EXPECT_NE(withImages.find("\"name\":\"logo.png\",\"cid\":\"logo@x\""), std::string::npos);
  EXPECT_NE(withImages.find("\"bodyHtml\":\"<img src=\\\"cid:logo@x\\\">\""), std::string::npos);
}

}  // namespace
