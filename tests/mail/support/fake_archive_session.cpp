/*
 * Builds fake mail items and a gtest fixture that opens a PstArchive over a FakeMailbox through
 * FakeLibpff. The constructor leaves a mailbox file in the scratch folder for the archive to open.
 * Open installs the fake before opening. TearDown closes the archive before it checks that every
 * fake item was freed.
 */
#include "tests/mail/support/fake_archive_session.h"

#include <fstream>
#include <mutex>
#include <utility>

#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"

namespace testsupport {

FakeAttachment MakeAttachment(std::string name, std::string data, std::string contentId) {
  FakeAttachment attachment;
  // An empty name or content id leaves the property out, so the fake reports it as absent rather
  // than empty.
  if (!name.empty()) attachment.strings[brantic::kPropertyAttachLongFileName] = std::move(name);
  if (!contentId.empty())
    attachment.strings[brantic::kPropertyAttachContentId] = std::move(contentId);
  attachment.data = std::move(data);
  return attachment;
}

FakeMessage MakeMail(std::string subject, uint64_t deliveryTime,
                     std::vector<FakeAttachment> attachments) {
  FakeMessage message;
  message.strings[brantic::kPropertySubject] = std::move(subject);
  // A delivery time of 0 stores no time, so Filetime reports the property as absent.
  if (deliveryTime != 0) message.times[brantic::kPropertyDeliveryTime] = deliveryTime;
  message.attachmentItems = std::move(attachments);
  return message;
}

FakeArchiveFixture::FakeArchiveFixture() {
  // Only the path matters here; the fake library's open and signature entries ignore the file's
  // contents.
  std::ofstream(scratch_.path() / "mailbox.pst") << std::string(4096, 'x');
}

void FakeArchiveFixture::TearDown() {
  archive_.Close();
  // A faulted walk leaves items open, and the fake frees those itself when it goes, so the leak
  // check is skipped after a fault.
  if (fake_ && !fake_->counters().faultRaised) {
    EXPECT_EQ(fake_->counters().liveItems, 0) << "libpff items left open";
  }
}

bool FakeArchiveFixture::Open(const std::function<void(LibpffApi&)>& adjust) {
  // emplace replaces the fake from any earlier Open, so the new table is installed before the
  // archive's open call reaches it.
  fake_.emplace(mailbox_, adjust);
  return archive_.Open(scratch_.path() / "mailbox.pst", error_, true);
}

uint32_t FakeArchiveFixture::ReadRootAttachments(int32_t position,
                                                std::vector<brantic::PwxAttachment>& attachments) {
  // Folder 0 is the root folder in the fake mailbox.
  std::lock_guard<std::mutex> lock(archive_.mutex);
  PffItem folder;
  PffItem message;
  EXPECT_TRUE(archive_.OpenFolderItem(0, folder.out()));
  EXPECT_TRUE(archive_.GetMessageItem(folder.get(), 0, position, message.out()));
  uint32_t flags = 0;
  EXPECT_TRUE(archive_.ReadAttachments(
      message.get(), [&](const brantic::PwxAttachment& a) { attachments.push_back(a); }, &flags));
  return flags;
}

}  // namespace testsupport
