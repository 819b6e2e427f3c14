// The inline-image listing over a fake libpff table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "mail/diagnostics/cid_image_dump.h"
#include "mail/ndb/ndb_file.h"
#include "mail/pff/message_property_ids.h"
#include "tests/mail/support/cid_dump_text.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/mail/support/fake_pff_mailbox.h"
#include "tests/support/scratch_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;
using testsupport::FakeMailbox;
using testsupport::FakeMessage;
using testsupport::MakeAttachment;
using testsupport::MakeMail;

namespace {

// Each test gets a scratch folder holding mailbox.pst and an empty FakeMailbox to fill. The
// listing text itself comes from mailbox_ through the fake, which Dump installs around each call.
class CidDumpTest : public ::testing::Test {
 protected:
  // Puts 8192 bytes at path_ so the path names an existing file; none of those bytes appear in any
  // expected listing.
  CidDumpTest() { std::ofstream(path_) << std::string(8192, 'x'); }

  // Runs one listing with limit as the most messages to show. It then checks that the fake counts
  // no item still live, so every item the dump opened was let go by the time it returned.
  std::string Dump(int32_t limit) {
    testsupport::FakeLibpff fake(mailbox_);
    const std::string text =
        testsupport::CidDumpText([&](std::FILE* out) { brantic::DumpCidImages(path_, limit, out); });
    EXPECT_EQ(fake.counters().liveItems, 0);
    return text;
  }

  // Declared before path_ because members start in declaration order, and path_'s initializer
  // reads scratch_.path().
  testsupport::ScratchFolder scratch_;
  fs::path path_ = scratch_.path() / "mailbox.pst";
  FakeMailbox mailbox_;
};

// Three messages over two folders: one cites its attachment by cid, one has content ids that
// nobody cites, and one has neither. Only the first two are listed, root folder first.
TEST_F(CidDumpTest, MessagesWithInlineImages) {
  // The expected heading shows the subject without its two leading 0x01 bytes.
  FakeMessage tags = MakeMail("\x01\x01" "Five tags", 0, {MakeAttachment("logo.png", "12345", "logo@x")});
  tags.attachmentItems[0].strings[brantic::kPropertyAttachMimeTag] = "image/png";
  // There are five img tags, yet the expected text has only three IMG lines. The cid: reference
  // sits at byte 53 (3 + 40 + 10), so CID-CTX starts 30 bytes earlier at 23. It takes up to 90
  // bytes, which here is the 70 that remain to the end.
  tags.htmlBody = "<p>" + std::string(40, 'p') + "<img src=\"cid:logo@x\"><img a><img b><img c><img d>";
  FakeMessage idsOnly = MakeMail("Ids only", 0, {MakeAttachment("a.gif", "1", "a@x"), MakeAttachment("b", "22", "b@x")});
  idsOnly.htmlBody = "<p>no references</p>";
  FakeMessage plain = MakeMail("Plain", 0, {MakeAttachment("doc.txt", "abc")});
  // An img source without cid: and an attachment without a content id keep this message out of the
  // listing.
  plain.htmlBody = "<img src=\"file.png\">";
  mailbox_.folders[0].messages = {tags, plain};
  const int sub = testsupport::AddFolder(mailbox_, 0, "Sub", 10);
  mailbox_.folders[sub].messages = {idsOnly};

  const std::string text = Dump(10);
  const std::string expected =
      "--- MSG: Five tags\n"
      "    body: html=" + std::to_string(tags.htmlBody.size() + 1) +  // sizes count the closing NUL
      " plain=0 | nativeBody(0x1016)=-1 codepage(0x3FDE)=-1 hasRtf(0x1009)=-1 nAtt=1\n"
      "    IMG: <img src=\"cid:logo@x\">\n"
      "    IMG: <img a>\n"
      "    IMG: <img b>\n"
      "    CID-CTX: ..." + tags.htmlBody.substr(tags.htmlBody.find("cid:") - 30, 90) + "...\n"
      "    att[0] MATCH=1 dataBytes=5 cid=[logo@x] mime=image/png flags=-1 render=-1 method=-1\n"
      "--- MSG: Ids only\n"
      "    body: html=21 plain=0 | nativeBody(0x1016)=-1 codepage(0x3FDE)=-1 hasRtf(0x1009)=-1 nAtt=2\n"
      "    att[0] MATCH=0 dataBytes=1 cid=[a@x] mime= flags=-1 render=-1 method=-1\n"
      "    att[1] MATCH=0 dataBytes=2 cid=[b@x] mime= flags=-1 render=-1 method=-1\n"
      "=== dumped 2 message(s) with cid ===\n";
  EXPECT_EQ(text, expected);
}

// Both messages hold cid: but an img tag that never closes. A limit of 0 lists nothing, and a
// limit of 1 lists one of the two.
TEST_F(CidDumpTest, LimitsAndLongTags) {
  FakeMessage open = MakeMail("Open tag");
  open.htmlBody = "cid:<img " + std::string(300, 'z');
  mailbox_.folders[0].messages = {open, open};
  EXPECT_EQ(Dump(0), "=== dumped 0 message(s) with cid ===\n");
  const std::string one = Dump(1);
  // The unclosed tag is cut to 200 bytes: "<img " plus 195 z.
  EXPECT_NE(one.find("    IMG: <img " + std::string(195, 'z') + "\n"), std::string::npos);
  EXPECT_NE(one.find("=== dumped 1 message(s) with cid ===\n"), std::string::npos);
}

TEST_F(CidDumpTest, SetUpFailures) {
  mailbox_.openFails = true;
  EXPECT_EQ(Dump(5), "open failed\n");
  // Resets the whole mailbox so openFails does not carry over into the no-root case.
  mailbox_ = FakeMailbox{};
  mailbox_.noRoot = true;
  EXPECT_EQ(Dump(5), "no root\n");
}

// Over a written mailbox whose second and third messages the node database cannot read: the
// library reads the one it holds under the same id in their place, and passes over the one
// it does not.
TEST(CidDumpFallback, MessageTheNodeDatabaseRefusesComesFromTheLibraryByItsId) {
  testsupport::ScratchFolder scratch;
  const fs::path path = scratch.path() / "written.pst";
  pstwriter::MailFolder top;
  top.folders.push_back({"Inbox", {}, {}});
  // Each of the three messages cites cid:part, so each would qualify for the listing on its own.
  for (const char* subject : {"first", "second", "third"}) {
    pstwriter::MailMessage message;
    message.subject = subject;
    message.bodyHtml = "<img src=\"cid:part\">";
    top.folders[0].messages.push_back(message);
  }
  pstwriter::WriteMailboxFile(path, top, pstwriter::StoreKeyFromSeed(1));
  // Message nodes of the written file, in node order. The block below closes both the file and the
  // stream before the dump reads the file.
  std::vector<ndb::NodeEntry> messages;
  {
    std::string refusal;
    const auto file = ndb::NdbFile::Open(path, refusal);
    ASSERT_TRUE(file) << refusal;
    for (const ndb::NodeEntry& node : file->Nodes()) {
      if (ndb::NodeType(node.nid) == ndb::kNodeTypeNormalMessage) messages.push_back(node);
    }
    ASSERT_EQ(messages.size(), 3u);
    // The heap signatures of the second and third messages' data go.
    std::fstream bytes(path, std::ios::in | std::ios::out | std::ios::binary);
    for (size_t i : {1, 2}) {
      bytes.seekp(static_cast<std::streamoff>(file->FindBlock(messages[i].dataBid)->offset + 2));
      bytes.put('\0');
    }
  }
  FakeMailbox mailbox;
  FakeMessage library = MakeMail("from the library");
  // Same id as the second message, so the library's copy stands in for it and is listed with its
  // own subject and body.
  library.identifier = messages[1].nid;
  library.htmlBody = "<img src=\"cid:other\">";
  FakeMessage elsewhere = MakeMail("another id");
  // An id 0x20 past the third message matches no refused node, so this message is never listed and
  // the third one drops out.
  elsewhere.identifier = messages[2].nid + 0x20;
  elsewhere.htmlBody = library.htmlBody;
  mailbox.folders[0].messages = {library, elsewhere};
  testsupport::FakeLibpff fake(mailbox);
  const std::string text =
      testsupport::CidDumpText([&](std::FILE* out) { brantic::DumpCidImages(path, 10, out); });
  EXPECT_NE(text.find("--- MSG: first\n"), std::string::npos) << text;
  // html=22 is the 21-byte library body plus its closing NUL, which shows the library's body was
  // the one read.
  EXPECT_NE(text.find("--- MSG: from the library\n    body: html=22 "), std::string::npos) << text;
  EXPECT_LT(text.find("first"), text.find("from the library"));
  EXPECT_EQ(text.find("another id"), std::string::npos) << text;
  EXPECT_NE(text.find("=== dumped 2 message(s) with cid ===\n"), std::string::npos) << text;
  EXPECT_EQ(fake.counters().liveItems, 0);
}

}  // namespace
