// The full-message walk and the export of attached messages over a fake libpff table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/archive/damage_flags.h"
#include "mail/eml/header_block.h"
#include "mail/message/pst_message.h"
#include "mail/mime/base64.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/mail/support/pst_log_capture.h"

using brantic::PstMessage;
using brantic::PstMessageInfo;
using brantic::PwxAttachment;
using brantic::PwxMsgAction;
using testsupport::FakeAttachment;
using testsupport::FakeItemRef;
using testsupport::MakeMail;

namespace {

// An attachment that holds the message at `ref`.
FakeAttachment AttachedMessage(FakeItemRef ref) {
  // The type 'i' makes the fake report an attached item, and `attachedItem` is the store position
  // the fake loads that item from.
  FakeAttachment attachment;
  attachment.type = 'i';
  attachment.attachedItem = ref;
  return attachment;
}

// Only the header block is parsed, up to the first blank line; when there is none, `find` gives
// npos and `substr` takes the whole text. Names are compared exactly, so callers pass the
// lower-case names the parser yields. The returned text holds the whole line, name included, for
// example "Subject: level 1". The result is empty when no header matches.
std::string HeaderOf(const std::string& eml, const std::string& name) {
  for (const brantic::HeaderLine& line : brantic::ParseHeaderBlock(eml.substr(0, eml.find("\r\n\r\n")))) {
    if (line.name == name) return line.text;
  }
  return {};
}

// The data of the first attachment part of an EML text, decoded when it is base64; empty
// when there is none. The part ends at the top-level boundary, not at a nested message's.
std::string FirstAttachedData(const std::string& eml) {
  // Only the first attachment part counts, and finding no disposition at all is how the nesting
  // walk learns it has reached the innermost message.
  const std::size_t disposition = eml.find("Content-Disposition: attachment;");
  if (disposition == std::string::npos) return {};
  const std::string type = HeaderOf(eml, "content-type");
  // The 10 added characters skip `boundary="` itself, so the boundary name starts right after the
  // opening quote.
  const std::size_t boundaryAt = type.find("boundary=\"") + 10;
  const std::string boundary = type.substr(boundaryAt, type.find('"', boundaryAt) - boundaryAt);
  // Searching backward from the disposition finds the delimiter that opens this part. The part's
  // own headers lie between it and the blank line found next.
  const std::size_t headerStart = eml.rfind("\r\n--" + boundary, disposition);
  const std::size_t start = eml.find("\r\n\r\n", disposition) + 4;
  // The end is searched with the top-level boundary only, so a nested message's delimiters inside
  // the body are passed over. For example, with boundary b1 the body runs up to the next
  // "\r\n--b1".
  const std::size_t end = eml.find("\r\n--" + boundary, start);
  std::string body = eml.substr(start, end - start);
  if (eml.substr(headerStart, start - headerStart).find("Content-Transfer-Encoding: base64") == std::string::npos) {
    return body;
  }
  // Base64 bodies are wrapped over several lines, and the line breaks must go before decoding.
  std::erase(body, '\r');
  std::erase(body, '\n');
  std::string data;
  EXPECT_TRUE(brantic::Base64Decode(body, data));
  return data;
}

class FullMessageTest : public testsupport::FakeArchiveFixture {
 protected:
  // The store folder is pushed at construction so that it is always index 1, right after the root,
  // before any test calls `Store` or `Open`.
  FullMessageTest() {
    // Folder 1 lies outside the tree: it holds the messages that attachments refer to.
    mailbox_.folders.push_back(testsupport::FakeFolder{"store", 900, {}, {}});
  }

  // Adds a message to the store folder and returns where it lies.
  FakeItemRef Store(testsupport::FakeMessage message) {
    mailbox_.folders[1].messages.push_back(std::move(message));
    // The position is the folder and the index of the message just pushed, so the first `Store`
    // gives {1, 0} and the next gives {1, 1}.
    return {1, static_cast<int>(mailbox_.folders[1].messages.size()) - 1};
  }

  testsupport::PstLogCapture log_;
};

// The inner subject "a/b: c?" becomes the file name "a_b_ c_.eml", with '/', ':' and '?' each
// turned into '_' and the space kept. The second message's inner mail has an empty subject and
// falls back to "Attached message.eml".
TEST_F(FullMessageTest, AttachedMessageBecomesAnEmlAttachment) {
  testsupport::FakeMessage inner = MakeMail("a/b: c?");
  inner.plainBody = "inner text";
  const FakeItemRef innerRef = Store(inner);
  mailbox_.folders[0].messages = {MakeMail("outer", 0, {AttachedMessage(innerRef)}),
                                  MakeMail("unnamed", 0, {AttachedMessage(Store(MakeMail("")))})};
  ASSERT_TRUE(Open()) << error_;
  // The option is set after `Open` and is read when attachments are read.
  archive_.exportEmbeddedMessages = true;

  std::vector<PwxAttachment> attachments;
  // The helper returns damage flags, and 0 means nothing was lost.
  EXPECT_EQ(ReadRootAttachments(0, attachments), 0u);
  ASSERT_EQ(attachments.size(), 1u);
  const PwxAttachment& eml = attachments[0];
  EXPECT_EQ(eml.fileName, "a_b_ c_.eml");
  EXPECT_EQ(eml.mimeType, "message/rfc822");
  EXPECT_TRUE(eml.contentId.empty());
  EXPECT_FALSE(eml.isInline);
  // The item was turned into EML data, so the attachment is no longer handed over as an attached
  // item.
  EXPECT_FALSE(eml.isAttachedItem);
  EXPECT_EQ(HeaderOf(eml.data, "subject"), "Subject: a/b: c?");
  EXPECT_TRUE(HeaderOf(eml.data, "message-id").ends_with("@pst.invalid>"));
  // The inner mail has only a plain body, so the EML ends with that text right after its header
  // block.
  EXPECT_TRUE(eml.data.ends_with("\r\n\r\ninner text\r\n"));
  // The build of the attached message is logged with f=-1 and m=-1 rather than a position in the
  // folder tree.
  EXPECT_NE(log_.SinkTextsTagged("eml_build").at(0).find("f=-1 m=-1 path=B"), std::string::npos);

  attachments.clear();
  ReadRootAttachments(1, attachments);
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_EQ(attachments[0].fileName, "Attached message.eml");
}

TEST_F(FullMessageTest, OptionOffPassesTheAttachedItemOver) {
  mailbox_.folders[0].messages = {MakeMail("outer", 0, {AttachedMessage(Store(MakeMail("inner")))})};
  ASSERT_TRUE(Open()) << error_;
  std::vector<PwxAttachment> attachments;
  ReadRootAttachments(0, attachments);
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_TRUE(attachments[0].isAttachedItem);
  EXPECT_TRUE(attachments[0].data.empty());
}

// The store order gives level 5 at {1,0}, level 4 at {1,1} and so on, down to level 1 at {1,4},
// which "top" attaches; "flat" lands at {1,5}.
TEST_F(FullMessageTest, FourLevelsAreExportedTheFifthIsDroppedAndFlagged) {
  // Level 5 is a message of its own; levels 4 to 1 each attach the next one down.
  FakeItemRef next = Store(MakeMail("level 5"));
  for (int level = 4; level >= 1; --level) {
    next = Store(MakeMail("level " + std::to_string(level), 0, {AttachedMessage(next)}));
  }
  mailbox_.folders[0].messages = {MakeMail("top", 0, {AttachedMessage(next)}),
                                  MakeMail("again", 0, {AttachedMessage(Store(MakeMail("flat")))})};
  ASSERT_TRUE(Open()) << error_;
  archive_.exportEmbeddedMessages = true;

  std::vector<PwxAttachment> attachments;
  const uint32_t flags = ReadRootAttachments(0, attachments);
  EXPECT_EQ(flags, brantic::kDamageAttachmentIncomplete);
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_FALSE(attachments[0].isAttachedItem);
  std::string eml = attachments[0].data;
  // Each pass checks the subject at one depth and then steps into that EML's first attachment.
  // After level 4 no attachment part is left, so the helper returns empty.
  for (int level = 1; level <= 4; ++level) {
    EXPECT_EQ(HeaderOf(eml, "subject"), "Subject: level " + std::to_string(level));
    eml = FirstAttachedData(eml);
  }
  EXPECT_EQ(eml, "") << "level 5 was exported";

  // The depth is back at 0: a one-level attachment of the next message exports.
  attachments.clear();
  // Flags of 0 for the second root message show the depth count did not carry over from the first
  // message's walk.
  EXPECT_EQ(ReadRootAttachments(1, attachments), 0u);
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_EQ(attachments[0].fileName, "flat.eml");
}

TEST_F(FullMessageTest, MessageThatAttachesItselfEndsAtTheDepthLimit) {
  // Position {0, 0} is this very message, so each export nests itself again until the depth limit
  // stops it.
  mailbox_.folders[0].messages = {MakeMail("loop", 0, {AttachedMessage({0, 0})})};
  ASSERT_TRUE(Open()) << error_;
  archive_.exportEmbeddedMessages = true;
  std::vector<PwxAttachment> attachments;
  EXPECT_EQ(ReadRootAttachments(0, attachments), brantic::kDamageAttachmentIncomplete);
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_EQ(attachments[0].fileName, "loop.eml");
}

TEST_F(FullMessageTest, AttachedItemWithoutAMessageIsDroppedAndFlagged) {
  FakeAttachment broken;
  // No `attachedItem` is set, so there is no message to load. The attachment is still handed over
  // as an attached item without data, and the read is flagged.
  broken.type = 'i';
  mailbox_.folders[0].messages = {MakeMail("outer", 0, {broken})};
  ASSERT_TRUE(Open()) << error_;
  archive_.exportEmbeddedMessages = true;
  std::vector<PwxAttachment> attachments;
  EXPECT_EQ(ReadRootAttachments(0, attachments), brantic::kDamageAttachmentIncomplete);
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_TRUE(attachments[0].isAttachedItem);
  EXPECT_TRUE(attachments[0].data.empty());
}

TEST_F(FullMessageTest, FullWalkHandsOverLoadedMessagesUntilTheCallbackSaysStop) {
  mailbox_.folders[0].messages = {MakeMail("one"), MakeMail("two"), MakeMail("three")};
  mailbox_.folders[0].messages[1].plainBody = "second body";
  ASSERT_TRUE(Open()) << error_;
  std::vector<std::string> rows;
  std::vector<PstMessage> loaded;
  EXPECT_TRUE(archive_.ForEachFolderFullMessage(
      0,
      [&](const PstMessageInfo& row) {
        rows.push_back(row.subject);
        return PwxMsgAction::Process;
      },
      [&](const PstMessageInfo&, PstMessage& message) {
        loaded.push_back(message);
        // The first loaded message leaves size 1 and the walk goes on; the second makes size 2,
        // which returns false and stops it. The row callback is then never called for "three".
        return loaded.size() < 2;
      },
      error_));
  EXPECT_EQ(rows, (std::vector<std::string>{"one", "two"}));
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[1].subject, "two");
  EXPECT_EQ(loaded[1].textBody, "second body");
  EXPECT_EQ(loaded[1].folderIndex, 0);
  EXPECT_EQ(loaded[1].messageIndex, 1);
  EXPECT_FALSE(loaded[1].fromVirtualFolder);
}

TEST_F(FullMessageTest, FullWalkWithoutFullCallbackAndItsFailures) {
  mailbox_.folders[0].messages = {MakeMail("one"), MakeMail("two")};
  // Before `Open` no folder exists, so even index 0 is rejected.
  EXPECT_FALSE(archive_.ForEachFolderFullMessage(0, {}, {}, error_));
  EXPECT_EQ(error_, "Invalid folder index.");
  ASSERT_TRUE(Open()) << error_;
  int rows = 0;
  EXPECT_TRUE(archive_.ForEachFolderFullMessage(
      0, [&](const PstMessageInfo&) { return ++rows == 1 ? PwxMsgAction::Skip : PwxMsgAction::Process; },
      {}, error_));
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(error_, "");
  EXPECT_FALSE(archive_.ForEachFolderFullMessage(7, {}, {}, error_));
  EXPECT_EQ(error_, "Invalid folder index.");
}

}  // namespace
