// The check before an open: what a file's status and first bytes show about being a mailbox,
// with the open's own error text for what cannot be one.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "mail/archive/mailbox_file_check.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The first twelve bytes of a header: magic, CRC, client magic and the version.
std::string HeaderStart(uint16_t version) {
  std::string bytes = "!BDN" + std::string(4, '\0') + "SM";
  bytes += static_cast<char>(version & 0xFF);
  bytes += static_cast<char>(version >> 8);
  return bytes;
}

TEST(MailboxFileCheckTest, RefusesWhatCannotBeAMailboxWithTheOpensText) {
  testsupport::ScratchRuntimeFolder runtime;
  const fs::path mailbox = runtime.path() / "mailbox.pst";
  pstwriter::MailFolder top;
  top.folders.resize(1);
  top.folders[0].name = "Inbox";
  pstwriter::WriteMailboxFile(mailbox, top, pstwriter::StoreKeyFromSeed(3));
  const std::string header = testsupport::ReadFileBytes(mailbox);

  struct Case {
    const char* name;
    std::optional<std::string> contents;  // none: the file is not made
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {"empty", "", kInvalidSignatureText},
      {"text", "not a mailbox at all", kInvalidSignatureText},
      {"magic only", "!BDN", std::nullopt},
      {"unknown version", HeaderStart(99) + std::string(600, '\0'), std::nullopt},
      {"a known version, the rest damaged", HeaderStart(23) + std::string(600, '\0'), std::nullopt},
      {"the header of a written mailbox", header.substr(0, 600), std::nullopt},
      {"missing", std::nullopt, kFileNotFoundText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = runtime.path() / (std::string(c.name) + ".pst");
    if (c.contents) WriteBytes(file, *c.contents);
    EXPECT_EQ(MailboxFileRefusal(file), c.refusal);
  }
  EXPECT_EQ(MailboxFileRefusal(runtime.path()), std::string(kNotAFileText));
  EXPECT_EQ(MailboxFileRefusal(fs::path()), std::string(kEmptyPathText));
  EXPECT_FALSE(MailboxFileRefusal(mailbox).has_value());
}

}  // namespace
