// Attachments too large to hold go from the node database to their files in pieces: the
// files, names and report equal the library road's, with every option that reads the data.
#include <gtest/gtest.h>

#include <map>

#include "mail/export/attachment_export.h"
#include "tests/mail/support/export_tree.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;

namespace {

pstwriter::Bytes Pattern(size_t size, uint8_t salt) {
  pstwriter::Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + i / 8191 + salt) & 0xFF);
  return bytes;
}

// Two messages with attachments above the streaming size (one of them twice, for the
// duplicate rule) and a small one between them.
void WriteLargeAttachmentMailbox(const fs::path& path) {
  constexpr size_t kLarge = (size_t{9} << 20) + 12345;
  pstwriter::MailFolder top;
  pstwriter::MailFolder inbox{"Inbox", {}, {}};
  for (int i = 0; i < 2; ++i) {
    pstwriter::MailMessage message;
    message.subject = "large " + std::to_string(i);
    message.bodyPlain = "body";
    message.attachments.push_back({.fileName = "big.bin", .mimeType = "application/octet-stream", .data = Pattern(kLarge, 7)});
    message.attachments.push_back({.fileName = "small.txt", .mimeType = "text/plain", .data = Pattern(30000, static_cast<uint8_t>(i))});
    if (i == 1) {
      message.attachments.push_back({.fileName = "other.bin", .data = Pattern(kLarge + 1, 9)});
    }
    inbox.messages.push_back(std::move(message));
  }
  top.folders.push_back(std::move(inbox));
  pstwriter::WriteMailboxFile(path, top, pstwriter::StoreKeyFromSeed(5));
}

std::map<std::string, std::string> Export(const fs::path& mailbox, bool nodeDatabase, const PwxExportOptions& options,
                                          const fs::path& destination) {
  PstArchive archive;
  archive.treeFromNodeDatabase = nodeDatabase;
  std::string error;
  EXPECT_TRUE(archive.Open(mailbox, error, true)) << error;
  EXPECT_EQ(static_cast<bool>(archive.nodeDatabase), nodeDatabase);
  std::vector<PwxFolderSelection> selections;
  for (size_t i = 0; i < archive.folders.size(); ++i) selections.push_back({static_cast<int32_t>(i), {}});
  EXPECT_TRUE(ExtractPstAttachments(archive, destination, options, selections));
  return testsupport::ReadExportTree(destination);
}

TEST(StreamedAttachments, WriteTheSameFilesAsTheLibraryRoad) {
  testsupport::ScratchRuntimeFolder scratch;
  const fs::path mailbox = scratch.path() / "large.pst";
  WriteLargeAttachmentMailbox(mailbox);
  PwxExportOptions plain;
  PwxExportOptions withoutDuplicates;
  withoutDuplicates.skipDuplicates = true;
  withoutDuplicates.folderTree = false;
  PwxExportOptions overwrite;
  overwrite.overwrite = true;
  overwrite.folderTree = false;
  overwrite.skipSmall = false;
  const struct {
    const char* name;
    PwxExportOptions options;
    size_t files;  // with the report
  // Overwrite replaces only files from before the export: both "big.bin" stay.
  } cases[] = {{"plain", plain, 6}, {"without duplicates", withoutDuplicates, 5}, {"overwrite", overwrite, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto library = Export(mailbox, false, c.options, scratch.path() / (std::string(c.name) + "-library"));
    const auto streamed = Export(mailbox, true, c.options, scratch.path() / (std::string(c.name) + "-ndb"));
    EXPECT_EQ(library.size(), c.files);
    EXPECT_TRUE(streamed == library) << streamed.size() << " files beside " << library.size();
  }
}

}  // namespace
