// An archive opened over a fake mailbox, with the private temporary folder and the mailbox
// file in a scratch runtime folder; checks at the end that no libpff item was left open.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "tests/mail/support/fake_pff_mailbox.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace testsupport {

FakeAttachment MakeAttachment(std::string name, std::string data, std::string contentId = {});
FakeMessage MakeMail(std::string subject, uint64_t deliveryTime = 0,
                     std::vector<FakeAttachment> attachments = {});

class FakeArchiveFixture : public ::testing::Test {
 protected:
  FakeArchiveFixture();
  void TearDown() override;

  // Opens mailbox_ through the fake library; `adjust` may clear optional entries.
  bool Open(const std::function<void(LibpffApi&)>& adjust = {});
  FakeLibpffCounters& counters() { return fake_->counters(); }
  // ReadAttachments on message `position` of the root folder, under the archive's mutex;
  // returns the damage flags it set.
  uint32_t ReadRootAttachments(int32_t position, std::vector<brantic::PwxAttachment>& attachments);
  const std::filesystem::path& scratch() const { return scratch_.path(); }

  ScratchRuntimeFolder scratch_;
  FakeMailbox mailbox_;
  std::optional<FakeLibpff> fake_;
  PstArchive archive_;
  std::string error_;
};

}  // namespace testsupport
