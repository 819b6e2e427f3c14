// A preview asked for while the export's walk is inside one message is let in before the
// message ends: after an attachment, between the pieces of streamed data and while the sink
// waits on something else. The walk then hands over the rest of the message intact.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brantic::PstMessageInfo;
using brantic::PwxAttachment;

namespace {

constexpr uint64_t kWalkStreamsAbove = uint64_t{64} << 10;
constexpr const char* kShownBody = "The message shown during the export.";

std::string PatternText(size_t size, char salt) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4093 + salt) & 0xFF);
  return bytes;
}

struct WalkedAttachment {
  std::string name;
  std::string data;
};

const std::vector<WalkedAttachment>& ExportedAttachments() {
  // The middle one is streamed on the node database's road.
  static const std::vector<WalkedAttachment> attachments = {
      {"first.bin", PatternText(40000, 1)}, {"streamed.bin", PatternText(300000, 2)}, {"last.bin", PatternText(40000, 3)}};
  return attachments;
}

// An Inbox of one message with the attachments above, then one with a plain text body.
void WriteWalkMailbox(const fs::path& path) {
  pstwriter::MailFolder top;
  pstwriter::MailFolder inbox{"Inbox", {}, {}};
  pstwriter::MailMessage exported;
  exported.subject = "exported";
  exported.bodyPlain = "attachments";
  for (const WalkedAttachment& attachment : ExportedAttachments()) {
    exported.attachments.push_back(
        {.fileName = attachment.name, .data = pstwriter::Bytes(attachment.data.begin(), attachment.data.end())});
  }
  inbox.messages.push_back(std::move(exported));
  pstwriter::MailMessage shown;
  shown.subject = "shown";
  shown.bodyPlain = kShownBody;
  inbox.messages.push_back(std::move(shown));
  top.folders.push_back(std::move(inbox));
  pstwriter::WriteMailboxFile(path, top, pstwriter::StoreKeyFromSeed(11));
}

// The preview of the shown message on a thread of its own, asked for from within the walk,
// where it waits for the archive behind the walk's lock. A message with a plain text body
// is previewed in one hold of the archive.
class PreviewDuringWalk {
 public:
  PreviewDuringWalk(PstArchive& archive, PstMessageInfo row) : archive_(archive), row_(std::move(row)) {}

  void Ask() {
    preview_ = std::async(std::launch::async, [this] {
      fs::path page;
      fs::path folder;
      std::string error;
      if (!archive_.WriteMessagePreview(row_, page, folder, error)) return error;
      std::ifstream in(page, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    });
    while (archive_.busyCount.load() < 2 && preview_.wait_for(1ms) != std::future_status::ready) {
    }
  }
  bool asked() const { return preview_.valid(); }
  // Whether it still waits for the archive.
  bool Waiting() const { return archive_.busyCount.load() > 1; }
  // Whether it ended before the time (generous, a failure only when it never could).
  bool Ended(std::chrono::seconds time) const { return preview_.wait_for(time) == std::future_status::ready; }
  std::string Page() { return preview_.get(); }

 private:
  PstArchive& archive_;
  const PstMessageInfo row_;
  std::future<std::string> preview_;
};

class ExportWalkPreviewTest : public ::testing::Test {
 protected:
  ExportWalkPreviewTest() { WriteWalkMailbox(mailbox_); }

  testsupport::ScratchRuntimeFolder scratch_;
  const fs::path mailbox_ = scratch_.path() / "walk.pst";
};

TEST_F(ExportWalkPreviewTest, APreviewIsLetInBeforeTheMessagesAttachmentsEnd) {
  enum class Asked { kAtAnAttachment, kAtAPiece, kWhileTheSinkWaits };
  const struct {
    const char* name;
    bool nodeDatabase;
    Asked asked;
  } cases[] = {
      {"node database, after an attachment", true, Asked::kAtAnAttachment},
      {"library, after an attachment", false, Asked::kAtAnAttachment},
      {"node database, between the pieces of streamed data", true, Asked::kAtAPiece},
      {"node database, while the sink waits", true, Asked::kWhileTheSinkWaits},
      {"library, while the sink waits", false, Asked::kWhileTheSinkWaits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PstArchive archive;
    archive.treeFromNodeDatabase = c.nodeDatabase;
    std::string error;
    ASSERT_TRUE(archive.Open(mailbox_, error, true)) << error;
    ASSERT_EQ(static_cast<bool>(archive.nodeDatabase), c.nodeDatabase);
    int32_t inbox = -1;
    for (size_t i = 0; i < archive.folders.size(); ++i) {
      if (archive.folders[i].name == L"Inbox") inbox = static_cast<int32_t>(i);
    }
    ASSERT_GE(inbox, 0);
    std::vector<PstMessageInfo> rows;
    int32_t next = 0;
    ASSERT_TRUE(archive.LoadMessagePage(inbox, 0, 10, next, rows, error, false)) << error;
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[1].subject, "shown");
    PreviewDuringWalk preview(archive, rows[1]);

    // Whether the preview still waited at the step after the one it was asked at.
    std::vector<bool> waitingAtTheNextStep;
    bool endedWithinTheWait = false;
    std::vector<WalkedAttachment> walked;
    const auto sink = [&](PwxAttachment& attachment) {
      if (c.asked == Asked::kAtAnAttachment && preview.asked() && waitingAtTheNextStep.empty())
        waitingAtTheNextStep.push_back(preview.Waiting());
      WalkedAttachment& kept = walked.emplace_back(WalkedAttachment{attachment.fileName, attachment.data});
      if (attachment.readPieces) {
        EXPECT_TRUE(attachment.readPieces([&](std::string_view piece) {
          if (c.asked == Asked::kAtAPiece && preview.asked() && waitingAtTheNextStep.empty())
            waitingAtTheNextStep.push_back(preview.Waiting());
          if (c.asked == Asked::kAtAPiece && !preview.asked()) preview.Ask();
          kept.data.append(piece);
        }));
      }
      if (c.asked == Asked::kAtAnAttachment && !preview.asked()) preview.Ask();
      if (c.asked == Asked::kWhileTheSinkWaits && !preview.asked()) {
        attachment.WaitAside([&] {
          preview.Ask();
          endedWithinTheWait = preview.Ended(60s);
        });
      }
    };
    ASSERT_TRUE(archive.ForEachFolderMessage(inbox, {}, sink, error, PstArchive::ListedNonMail::kPassOver,
                                             kWalkStreamsAbove))
        << error;
    ASSERT_TRUE(preview.asked());
    if (c.asked == Asked::kWhileTheSinkWaits) {
      EXPECT_TRUE(endedWithinTheWait);
    } else {
      EXPECT_EQ(waitingAtTheNextStep, std::vector<bool>{false});
    }
    EXPECT_NE(preview.Page().find(kShownBody), std::string::npos);
    ASSERT_EQ(walked.size(), ExportedAttachments().size());
    for (size_t i = 0; i < walked.size(); ++i) {
      EXPECT_EQ(walked[i].name, ExportedAttachments()[i].name);
      EXPECT_TRUE(walked[i].data == ExportedAttachments()[i].data) << walked[i].name;
    }
  }
}

}  // namespace
