// The preview page of a message of a real mailbox, and of a written one with an inline image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <string>

#include "mail/helpers/file_helpers.h"
#include "mail/archive/preview_html.h"
#include "mail/archive/pst_archive.h"
#include "mail/helpers/work_folder.h"
#include "platform/text.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/syscall_gate.h"
#include "tools/pst_writer/mailbox_generator.h"
#include "tools/pst_writer/mailbox_writer.h"

namespace fs = std::filesystem;
using brantic::PstMessageInfo;

namespace {

// Tests of the `MessagePreview` fixture skip when this fixture file is absent.
const fs::path kEnron = fs::path(TAMBLET_FIXTURE_DIR) / "enron.pst";

// Makes a folder the current one for the life of the object.
class CurrentFolder {
 public:
  // The previous folder is taken before switching, and the destructor restores it. Copying is
  // deleted so the restore runs only once.
  explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() { fs::current_path(previous_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path previous_;
};

class MessagePreview : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
    std::string error;
    ASSERT_TRUE(archive_.Open(kEnron, error, true)) << error;
    // Every folder is loaded, so `messages` holds the rows of the whole mailbox in load order. Two
    // rows are needed by the numbered-folder test.
    for (int32_t folder = 0; folder < static_cast<int32_t>(archive_.folders.size()); ++folder) {
      ASSERT_TRUE(archive_.LoadAllFolderMessages(folder, error)) << error;
    }
    ASSERT_GE(archive_.messages.size(), 2u);
  }

  static std::string ReadPage(const fs::path& path) {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(path, bytes)) << path;
    return bytes;
  }

  testsupport::ScratchRuntimeFolder scratch_;
  PstArchive archive_;
  // These fields start non-empty so the failure tests can prove a failed call clears them.
  fs::path page_ = "stale";
  fs::path folder_ = "stale";
  std::string error_ = "stale";
};

TEST_F(MessagePreview, EachPreviewGetsItsOwnNumberedFolder) {
  platform::FolderFault fault;
  const fs::path previews = GetWorkTempFolder(fault) / "pst_preview";
  std::set<fs::path> folders;
  for (int number = 0; number < 2; ++number) {
    const PstMessageInfo& row = archive_.messages[static_cast<std::size_t>(number)];
    ASSERT_TRUE(archive_.WriteMessagePreview(row, page_, folder_, error_)) << error_;
    EXPECT_TRUE(error_.empty());
    EXPECT_EQ(folder_.parent_path(), previews);
    // A `set` insert returning false would mean the second preview reused the first one's folder.
    EXPECT_TRUE(folders.insert(folder_).second) << folder_;
    EXPECT_EQ(page_, folder_ / "preview.html");
    const std::string page = ReadPage(page_);
    EXPECT_NE(page.find(BuildPreviewHeader(row)), std::string::npos);
    // The page is longer than the header, so something beyond the header block was written.
    EXPECT_GT(page.size(), BuildPreviewHeader(row).size());
  }
}

TEST_F(MessagePreview, CachePositionPreviewsThatRow) {
  ASSERT_TRUE(archive_.WriteMessagePreviewAt(1, page_, folder_, error_)) << error_;
  EXPECT_NE(ReadPage(page_).find(BuildPreviewHeader(archive_.messages[1])), std::string::npos);

  // -1 and the row count lie just outside the valid range [0, size).
  const int32_t outside[] = {-1, static_cast<int32_t>(archive_.messages.size())};
  for (const int32_t position : outside) {
    EXPECT_FALSE(archive_.WriteMessagePreviewAt(position, page_, folder_, error_));
    EXPECT_EQ(error_, "Invalid message index.");
    EXPECT_TRUE(page_.empty());
    EXPECT_TRUE(folder_.empty());
  }
}

TEST_F(MessagePreview, FailuresSayWhyAndWriteNothing) {
  PstMessageInfo badFolder = archive_.messages[0];
  // One past the last folder index.
  badFolder.folderIndex = static_cast<int32_t>(archive_.folders.size());
  PstMessageInfo badMessage = archive_.messages[0];
  badMessage.messageIndex = 100000;
  badMessage.identifier = 0x7FFFFFE4;  // a message id the file does not hold
  const struct {
    PstMessageInfo row;
    const char* error;
  } cases[] = {
      {badFolder, "Folder item unavailable."},
      {badMessage, "Message not found in folder."},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(archive_.WriteMessagePreview(c.row, page_, folder_, error_));
    EXPECT_EQ(error_, c.error);
    EXPECT_TRUE(page_.empty());
    EXPECT_TRUE(folder_.empty());
  }
  // After `Close`, the row form reports the closed archive, while the position form rejects the
  // position first.
  archive_.Close();
  EXPECT_FALSE(archive_.WriteMessagePreview(PstMessageInfo{}, page_, folder_, error_));
  EXPECT_EQ(error_, "Archive is not open.");
  EXPECT_FALSE(archive_.WriteMessagePreviewAt(0, page_, folder_, error_));
  EXPECT_EQ(error_, "Invalid message index.");
  platform::FolderFault fault;
  // None of the failed calls created the preview folder under the work folder.
  EXPECT_FALSE(fs::exists(GetWorkTempFolder(fault) / "pst_preview"));
}

TEST_F(MessagePreview, WithoutAWorkFolderNothingLandsInTheCurrentFolder) {
  std::ofstream(scratch_.path() / "file") << "x";
  testsupport::ScopedEnvironment environment;  // a runtime folder whose parent is a file
  // Pointing the runtime folder below a regular file makes it impossible to create, so no work
  // folder can be found.
  environment.Set("XDG_RUNTIME_DIR", (scratch_.path() / "file" / "runtime").string());
  platform::FolderFault fault;
  ASSERT_TRUE(GetWorkTempFolder(fault).empty());
  testsupport::ScratchFolder current;
  // The current folder is switched to an empty scratch folder to prove the preview does not fall
  // back to a relative path there.
  const CurrentFolder inCurrent(current.path());

  EXPECT_FALSE(archive_.WriteMessagePreview(archive_.messages[0], page_, folder_, error_));
  // The error ends with the text of the fault that `GetWorkTempFolder` reported.
  EXPECT_EQ(error_, "Failed to write preview HTML. " + platform::FolderFaultText(fault));
  EXPECT_TRUE(page_.empty());
  EXPECT_TRUE(folder_.empty());
  EXPECT_TRUE(fs::is_empty(current.path()));
}

TEST_F(MessagePreview, AFailedWriteNamesThePageAndTheSystemsReason) {
  const fs::path resultFile = scratch_.path() / "result.txt";
  const testsupport::GatedRun run = testsupport::RunGated(
      [&] {
        // The gated body passes the page path and error back through a file and its verdict
        // through the exit code.
        const bool written = archive_.WriteMessagePreview(archive_.messages[0], page_, folder_, error_);
        std::ofstream(resultFile) << page_.string() << "\n" << error_;
        return written ? 0 : 1;
      },
      [&](const testsupport::GatedCall& call) {
        // Only writes whose path runs through a pst_preview folder fail, with ENOSPC; every other
        // call goes on.
        const bool page = call.kind == testsupport::GatedCall::Kind::kWrite &&
                          call.path.find("/pst_preview/") != std::string::npos;
        return page ? testsupport::GateVerdict::Fail(ENOSPC) : testsupport::GateVerdict::GoOn();
      });
  if (!run.available) GTEST_SKIP() << run.unavailableReason;
  EXPECT_EQ(run.exitCode, 1);
  std::ifstream result(resultFile);
  std::string page;
  std::string error;
  std::getline(result, page);
  std::getline(result, error);
  // The page path is still returned on failure, and two levels up from it is pst_preview, the
  // parent of the numbered folder.
  EXPECT_EQ(fs::path(page).parent_path().parent_path().filename(), "pst_preview");
  // The error names the page and the system's reason, ending with a full stop.
  EXPECT_EQ(error, "Failed to write preview HTML. Cannot write " + page + ": No space left on device.");
}

// A message whose page shows an inline image and which also carries a large attachment
// without a content id: only the image's part is read for the page.
TEST(MessagePreviewInlineImages, OnlyThePartsWithAContentIdAreRead) {
  testsupport::ScratchRuntimeFolder scratch;
  const fs::path mailbox = scratch.path() / "inline.pst";
  pstwriter::MailMessage message;
  message.subject = "Logo and archive";
  message.bodyHtml = "<p>see <img src=\"cid:logo@x\"></p>";
  pstwriter::MailAttachment logo;
  logo.fileName = "logo.png";
  logo.mimeType = "image/png";
  logo.contentId = "logo@x";
  // These four bytes encode in base64 to "iVBORw==", the text searched for in the page.
  logo.data = {0x89, 'P', 'N', 'G'};
  message.attachments.push_back(logo);
  pstwriter::MailAttachment archive;
  archive.fileName = "archive.zip";
  archive.mimeType = "application/zip";
  archive.data.assign(200000, 0);
  // The pattern is not all zeros, so its first 64 bytes can be found where the file stores them.
  for (size_t i = 0; i < archive.data.size(); ++i) archive.data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  message.attachments.push_back(archive);
  pstwriter::MailFolder top;
  top.folders.push_back({"Inbox", {message}, {}});
  pstwriter::WriteMailboxFile(mailbox, top, pstwriter::StoreKeyFromSeed(3));

  PstArchive reader;
  std::string error;
  ASSERT_TRUE(reader.Open(mailbox, error, true)) << error;
  int32_t inbox = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(reader.folders.size()); ++i) {
    // The inbox is taken as the folder holding exactly one message.
    if (reader.folders[i].messageCount == 1) inbox = i;
  }
  ASSERT_GE(inbox, 0);
  std::vector<PstMessageInfo> rows;
  int32_t next = 0;
  // The rows are read while the file is still whole, so the preview later works from these rows
  // alone.
  ASSERT_TRUE(reader.LoadMessagePage(inbox, 0, 10, next, rows, error, true)) << error;
  ASSERT_EQ(rows.size(), 1u);

  // The archive's data are damaged where they are stored, and the library can no longer open
  // the file: a page that needed the archive would lose its image.
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(mailbox, bytes));
  const std::string start(archive.data.begin(), archive.data.begin() + 64);
  const size_t stored = bytes.find(start);
  ASSERT_NE(stored, std::string::npos);
  // This damages 16 bytes ending 8192 bytes past the start of the stored archive data, and then
  // the file's first 4 bytes.
  pstwriter::OverwriteMailbox(mailbox, stored + 8192 - 16, 16);  // the first data block's trailer
  pstwriter::OverwriteMailbox(mailbox, 0, 4);

  fs::path page;
  fs::path folder;
  // The preview still succeeds after the damage, because only the part with a content id is read.
  ASSERT_TRUE(reader.WriteMessagePreview(rows[0], page, folder, error)) << error;
  std::string html;
  ASSERT_TRUE(ReadFileBytes(page, html));
  EXPECT_NE(html.find("data:image/png;base64,iVBORw=="), std::string::npos) << html;
  // The image's reference is replaced by a data URI, so no "cid:" link remains.
  EXPECT_EQ(html.find("cid:"), std::string::npos) << html;
}

// Latin-1 bodies in a mailbox that names UTF-8 as every message's code page, as written mail
// often does, beside a non-ASCII sender: every page is UTF-8, header and body alike, declared
// once as such.
TEST(MessagePreviewCharset, HeaderAndBodyShareOnePageCharset) {
  const struct {
    const char* what;
    std::string html;
  } cases[] = {
      {"declared Latin-1 document",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>"
       "<body><p>Gr\xfc\xdf" "e</p></body></html>"},
      {"undeclared Latin-1 fragment", "<p>Gr\xfc\xdf" "e</p>"},
      {"doctype without html or head tags", "<!DOCTYPE html><body><p>Gr\xfc\xdf" "e</p></body>"},
  };
  testsupport::ScratchRuntimeFolder scratch;
  const fs::path mailbox = scratch.path() / "latin1.pst";
  pstwriter::MailFolder top;
  top.folders.push_back({"Inbox", {}, {}});
  for (const auto& c : cases) {
    pstwriter::MailMessage message;
    message.subject = c.what;
    // The sender is given as UTF-8 while the bodies are Latin-1 bytes, so the header and body
    // start in different encodings.
    message.senderName = "Zo\xc3\xa9 Caf\xc3\xa9";
    message.bodyHtml = c.html;
    top.folders[0].messages.push_back(message);
  }
  pstwriter::WriteMailboxFile(mailbox, top, pstwriter::StoreKeyFromSeed(59));
  PstArchive reader;
  std::string error;
  ASSERT_TRUE(reader.Open(mailbox, error, true)) << error;
  for (int32_t folder = 0; folder < static_cast<int32_t>(reader.folders.size()); ++folder) {
    ASSERT_TRUE(reader.LoadAllFolderMessages(folder, error)) << error;
  }
  ASSERT_EQ(reader.messages.size(), std::size(cases));
  // Each message is previewed by its position in `messages`.
  for (int32_t i = 0; i < static_cast<int32_t>(reader.messages.size()); ++i) {
    SCOPED_TRACE(reader.messages[static_cast<std::size_t>(i)].subject);
    fs::path page;
    fs::path folder;
    ASSERT_TRUE(reader.WriteMessagePreviewAt(i, page, folder, error)) << error;
    std::string html;
    ASSERT_TRUE(ReadFileBytes(page, html));
    EXPECT_NE(html.find("Zo\xc3\xa9 Caf\xc3\xa9"), std::string::npos) << html;
    EXPECT_NE(html.find("Gr\xc3\xbc\xc3\x9f" "e"), std::string::npos) << html;
    // The Latin-1 declaration must be gone from the page.
    EXPECT_EQ(html.find("8859"), std::string::npos) << html;
    const std::string lower = platform::AsciiLower(html);
    // Both the quoted and the unquoted form count. The form that is absent gives npos, so
    // `std::min` picks whichever is found.
    const std::size_t declared = std::min(lower.find("charset=\"utf-8\""), lower.find("charset=utf-8"));
    ASSERT_NE(declared, std::string::npos) << html;
    // The UTF-8 declaration must come before the body starts.
    EXPECT_LT(declared, lower.find("<body")) << html;
  }
}

}  // namespace
