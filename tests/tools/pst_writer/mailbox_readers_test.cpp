// Mailboxes the writer makes, read back by two independent readers, pffexport and readpst:
// both must see the described folders, messages, bodies and attachment bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "tests/mail/support/pffexport_reference.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/pst_writer/edge_case_mailbox.h"
#include "tests/tools/pst_writer/readpst_reference.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;
using pstwriter::MailAttachment;
using pstwriter::MailFolder;
using pstwriter::MailMessage;

namespace {

// Pairs a printable name with a function that builds the description afresh for each test.
struct DescribedMailbox {
  const char* name;
  std::function<MailFolder()> describe;
};

// gtest prints this name for the parameter instead of the struct's raw bytes.
void PrintTo(const DescribedMailbox& mailbox, std::ostream* out) { *out << mailbox.name; }

const DescribedMailbox kMailboxes[] = {
    {"EdgeCases", pstwriter::testing::EdgeCaseMailbox},
    {"Generated", [] { return pstwriter::GenerateMailboxTree({7, 5, 80, 3, 3000, true}); }},
};

// Only To recipients are joined, in order, with "; ". The edge-case notes give "Bob Brown; Chloé
// Ünal", and a message without recipients gives "".
std::string ToNames(const MailMessage& message) {
  std::string joined;
  for (const auto& recipient : message.recipients) {
    if (recipient.kind == pstwriter::kRecipientTo) joined += (joined.empty() ? "" : "; ") + recipient.name;
  }
  return joined;
}

// Embedded-message attachments are left out. Sorting makes the comparison ignore order, while
// duplicates still count.
std::vector<std::string> FileAttachmentBytes(const MailMessage& message) {
  std::vector<std::string> bytes;
  for (const MailAttachment& attachment : message.attachments) {
    if (attachment.embedded.empty()) bytes.emplace_back(attachment.data.begin(), attachment.data.end());
  }
  std::sort(bytes.begin(), bytes.end());
  return bytes;
}

// Only the exact class "IPM.Note" counts, so the appointment is not treated as mail.
bool IsMail(const MailMessage& message) { return message.messageClass == "IPM.Note"; }

// readpst writes text with bare line feeds.
std::string WithLineFeeds(std::string text) {
  // Erasing the CR leaves `at` on the LF, so the next search starts just after it. For example,
  // "a\r\nb" becomes "a\nb".
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  return text;
}

// Every folder of the description with its path of names, the top of the folders first.
void ForEachFolder(const MailFolder& folder, std::vector<std::string>& path,
                   const std::function<void(const std::vector<std::string>&, const MailFolder&)>& visit) {
  // Folders are visited depth first, each before its children. The shared path is pushed and
  // popped so that it always names the folder being visited.
  visit(path, folder);
  for (const MailFolder& child : folder.folders) {
    path.push_back(child.name);
    ForEachFolder(child, path, visit);
    path.pop_back();
  }
}

class WrittenMailboxTest : public ::testing::TestWithParam<DescribedMailbox> {
 protected:
  void SetUp() override {
    // Every test writes its own file into its own scratch folder.
    description_ = GetParam().describe();
    mailbox_ = scratch_.path() / "written.pst";
    pstwriter::WriteMailboxFile(mailbox_, description_, pstwriter::StoreKeyFromSeed(1));
  }

  void ForEachDescribedFolder(const std::function<void(const std::vector<std::string>&, const MailFolder&)>& visit) {
    std::vector<std::string> path;
    ForEachFolder(description_, path, visit);
  }

  testsupport::ScratchFolder scratch_;
  MailFolder description_;
  fs::path mailbox_;
};

TEST_P(WrittenMailboxTest, PffexportSeesTheDescribedFoldersMessagesBodiesAndAttachments) {
  auto reference = testsupport::ReadWithPffexport(mailbox_, scratch_.path(), false);
  ASSERT_TRUE(reference) << "pffexport failed or is missing";
  const fs::path top = reference->rootFolder / "Top of Personal Folders";
  size_t describedMails = 0;
  ForEachDescribedFolder([&](const std::vector<std::string>& path, const MailFolder& folder) {
    fs::path exportFolder = top;
    for (const std::string& name : path) exportFolder /= name;
    SCOPED_TRACE(exportFolder.string());
    // The top of the folders has no folder entry of its own to check.
    if (!path.empty()) {
      auto found = std::find_if(reference->folders.begin(), reference->folders.end(),
                                [&](const auto& f) { return f.folder == exportFolder; });
      ASSERT_NE(found, reference->folders.end());
      EXPECT_EQ(found->name, path.back());
      // The item count covers every message, appointments included.
      EXPECT_EQ(found->items, static_cast<int>(folder.messages.size()));
    }
    std::vector<const testsupport::ReferenceMail*> mails;
    // Mails are matched by parent folder and then paired by position, so the export must list them
    // in description order.
    for (const auto& mail : reference->mails) {
      if (mail.parentFolder == exportFolder) mails.push_back(&mail);
    }
    std::vector<const MailMessage*> expected;
    for (const MailMessage& message : folder.messages) {
      if (IsMail(message)) expected.push_back(&message);
    }
    describedMails += expected.size();
    for (const MailMessage& message : folder.messages) {
      // Attached messages are counted as well, because the total at the end expects the export to
      // list each of them as a mail.
      for (const MailAttachment& attachment : message.attachments) describedMails += attachment.embedded.size();
    }
    ASSERT_EQ(mails.size(), expected.size());
    for (size_t i = 0; i < mails.size(); ++i) {
      const testsupport::ReferenceMail& mail = *mails[i];
      const MailMessage& message = *expected[i];
      SCOPED_TRACE(message.subject.substr(0, 40));
      EXPECT_EQ(mail.subject, message.subject);
      EXPECT_EQ(mail.senderName, message.senderName);
      EXPECT_EQ(mail.senderAddress, message.senderEmail);
      EXPECT_EQ(mail.displayTo, ToNames(message));
      EXPECT_EQ(mail.deliveryTime, message.deliveryTime);
      EXPECT_EQ(mail.hasAttachments, !message.attachments.empty());
      // The count includes embedded-message attachments.
      EXPECT_EQ(mail.attachmentCount, static_cast<int>(message.attachments.size()));
      std::vector<std::string> exported;
      // Exported files are compared as a sorted multiset against the file attachments only.
      for (const fs::path& file : mail.attachmentFiles) exported.push_back(testsupport::ReadFileBytes(file));
      std::sort(exported.begin(), exported.end());
      EXPECT_TRUE(exported == FileAttachmentBytes(message)) << "attachment bytes differ";
      // An HTML body takes precedence; a message with no body has nothing to check.
      if (!message.bodyHtml.empty()) {
        EXPECT_EQ(testsupport::ReadFileBytes(mail.exportFolder / "Message.html"), message.bodyHtml);
      } else if (!message.bodyPlain.empty()) {
        EXPECT_EQ(testsupport::ReadFileBytes(mail.exportFolder / "Message.txt"), message.bodyPlain);
      }
    }
  });
  // Any extra or missing mail in the export, including an attached one, fails here.
  EXPECT_EQ(reference->mails.size(), describedMails);
}

// Used with 2 added for the message's two tables. For example, 400 attachments give 402, which is
// over the limit, so those are not expected.
constexpr size_t kSubnodesPerBlock = 340;

// readpst's name of a folder: its path below the store, "." for the top of the folders.
std::string ReadpstKey(const std::vector<std::string>& path) {
  // For example, {"Inbox", "Sub ✓ 多い"} gives "Inbox/Sub ✓ 多い": the first name replaces ".", and
  // each later name is appended after a "/". An empty path stays ".".
  std::string key = ".";
  for (const std::string& name : path) key = (key == "." ? "" : key + "/") + name;
  return key;
}

// Attachment bytes of a message and of its attached messages, which readpst writes inline.
void CollectAllAttachmentBytes(const MailMessage& message, std::vector<std::string>& bytes) {
  for (const MailAttachment& attachment : message.attachments) {
    if (attachment.embedded.empty()) bytes.emplace_back(attachment.data.begin(), attachment.data.end());
    // Attachments of attached messages are collected recursively, while the embedded attachment
    // itself adds no bytes.
    for (const MailMessage& inner : attachment.embedded) CollectAllAttachmentBytes(inner, bytes);
  }
}

// The attachment bytes readpst should show for a folder's mails, sorted. readpst reads no
// subnode tree of more than one block (over 340 entries, here the attachments and the two
// tables): it shows such a message without its attachments.
std::vector<std::string> ExpectedReadpstAttachments(const MailFolder& folder) {
  std::vector<std::string> expected;
  for (const MailMessage& message : folder.messages) {
    // Only a message's own attachment count decides whether its attachments are expected;
    // attachments of attached messages do not count toward that limit.
    if (IsMail(message) && message.attachments.size() + 2 <= kSubnodesPerBlock) CollectAllAttachmentBytes(message, expected);
  }
  std::sort(expected.begin(), expected.end());
  return expected;
}

// The folder's mails: readpst writes appointments as calendars.
std::vector<const MailMessage*> MailsOf(const MailFolder& folder) {
  std::vector<const MailMessage*> mails;
  for (const MailMessage& message : folder.messages) {
    if (IsMail(message)) mails.push_back(&message);
  }
  return mails;
}

std::string ExpectedReadpstBody(const MailMessage& message) {
  // readpst shows the HTML body when there is one, with CRs removed.
  return WithLineFeeds(message.bodyHtml.empty() ? message.bodyPlain : message.bodyHtml);
}

std::vector<std::string> Sorted(std::vector<std::string> values) {
  std::sort(values.begin(), values.end());
  return values;
}

TEST_P(WrittenMailboxTest, ReadpstSeesTheDescribedFoldersMessagesBodiesAndAttachments) {
  // readpst now and then leaves a message, a body or a part out of an mbox, differently from
  // run to run on the same file: a run that differs from the description is repeated.
  std::optional<std::map<std::string, testsupport::ReadpstFolder>> folders;
  // ASSERT_TRUE inside the loop ends the test at once when readpst is missing, instead of
  // retrying.
  for (int attempt = 0; attempt < 5; ++attempt) {
    folders = testsupport::ReadWithReadpst(mailbox_, scratch_.path());
    ASSERT_TRUE(folders) << "readpst failed or is missing";
    bool matches = true;
    ForEachDescribedFolder([&](const std::vector<std::string>& path, const MailFolder& folder) {
      const std::vector<const MailMessage*> mails = MailsOf(folder);
      const std::string key = ReadpstKey(path);
      // Folders without mail, such as the calendar and the empty folder, are not looked up in
      // readpst's output.
      if (mails.empty()) return;
      if (!folders->count(key) || folders->at(key).messages.size() != mails.size() ||
          Sorted(folders->at(key).attachments) != ExpectedReadpstAttachments(folder)) {
        matches = false;
        return;
      }
      for (size_t i = 0; i < mails.size(); ++i) {
        const std::string body = ExpectedReadpstBody(*mails[i]);
        // Bodies are matched by position, as substrings of each message's text.
        if (!body.empty() && folders->at(key).messages[i].find(body) == std::string::npos) matches = false;
      }
    });
    // After five mismatching runs, the last one is checked below and reports the details.
    if (matches) break;
  }
  ForEachDescribedFolder([&](const std::vector<std::string>& path, const MailFolder& folder) {
    const std::vector<const MailMessage*> mails = MailsOf(folder);
    if (mails.empty()) return;
    const std::string key = ReadpstKey(path);
    SCOPED_TRACE(key);
    ASSERT_TRUE(folders->count(key));
    const testsupport::ReadpstFolder& seen = folders->at(key);
    ASSERT_EQ(seen.messages.size(), mails.size());
    for (size_t i = 0; i < mails.size(); ++i) {
      const std::string body = ExpectedReadpstBody(*mails[i]);
      if (!body.empty()) {
        EXPECT_NE(seen.messages[i].find(body), std::string::npos) << "body of message " << i;
      }
    }
    EXPECT_TRUE(Sorted(seen.attachments) == ExpectedReadpstAttachments(folder)) << "attachment bytes differ";
  });
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, WrittenMailboxTest, ::testing::ValuesIn(kMailboxes));

}  // namespace
