#include "tests/mail/support/fake_archive_session.h"

#include <fstream>
#include <utility>

#include "mail/pff/message_property_ids.h"

namespace testsupport {

FakeAttachment MakeAttachment(std::string name, std::string data, std::string contentId) {
  FakeAttachment attachment;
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
  if (deliveryTime != 0) message.times[brantic::kPropertyDeliveryTime] = deliveryTime;
  message.attachmentItems = std::move(attachments);
  return message;
}

FakeArchiveFixture::FakeArchiveFixture() {
  std::ofstream(scratch_.path() / "mailbox.pst") << std::string(4096, 'x');
}

void FakeArchiveFixture::TearDown() {
  archive_.Close();
  if (fake_ && !fake_->counters().faultRaised) {
    EXPECT_EQ(fake_->counters().liveItems, 0) << "libpff items left open";
  }
}

bool FakeArchiveFixture::Open(const std::function<void(LibpffApi&)>& adjust) {
  fake_.emplace(mailbox_, adjust);
  return archive_.Open(scratch_.path() / "mailbox.pst", error_, true);
}

}  // namespace testsupport
