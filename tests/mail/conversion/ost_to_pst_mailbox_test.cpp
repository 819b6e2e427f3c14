// OST to PST with our own writer tool on the fixture mailboxes and on a generated one of
// over 2000 messages: the output holds the same messages, and other readers open it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <tuple>

#include "mail/archive/pst_archive.h"
#include "mail/collection/collect_pst_messages.h"
#include "mail/collection/identity_text.h"
#include "mail/export/fnv1a64.h"
#include "mail/conversion/ost_to_pst.h"
#include "mail/log/engine_error.h"
#include "platform/process_runner.h"
#include "platform/tool_lookup.h"
#include "tests/mail/support/mailbox_under_test.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnpackedBySetUp = "scripts/setup.sh unpacks it there";
constexpr const char* kSharedCheckout =
    "the shared mailboxes' checkout beside the repository; the build option TAMBLET_SHARED_FIXTURE_DIR names "
    "another folder";

struct Source {
  const char* name;
  const char* fixture;  // null: written from GeneratedRecipe()
  const char* folder = TAMBLET_FIXTURE_DIR;
  const char* whereFrom = kUnpackedBySetUp;
};

const Source kSources[] = {
    {"TestOst", "pstextractortest@outlook.com.ost"},
    {"TestPdfOst", "pstextractortestpdf@outlook.com.ost"},
    {"Generated", nullptr},
    // Its recipient and attachment tables give a 32-bit row id an 8-byte cell.
    {"SplitPstPart1", "split-pst-part1.pst", TAMBLET_SHARED_FIXTURE_DIR, kSharedCheckout},
};

// Why the source's fixture cannot be read, naming the file and where it was looked for;
// empty when it is there or the mailbox is written by the test.
std::string MissingFixture(const Source& source) {
  if (source.fixture == nullptr) return {};
  const fs::path file = (fs::path(source.folder) / source.fixture).lexically_normal();
  if (fs::is_regular_file(file)) return {};
  return std::string(source.fixture) + " not found at " + file.string() + " (" + source.whereFrom + ")";
}

// Over 2000 messages (300 in the slower sanitizer build); small attachments keep the writer run
// short. TAMBLET_OST_TEST_MESSAGES asks for a larger mailbox on demand.
#ifndef OST_TEST_DEFAULT_MESSAGES
#define OST_TEST_DEFAULT_MESSAGES 2100
#endif
pstwriter::GeneratorRecipe GeneratedRecipe() {
  const char* count = std::getenv("TAMBLET_OST_TEST_MESSAGES");
  return {19, 5, count != nullptr ? std::strtoull(count, nullptr, 10) : OST_TEST_DEFAULT_MESSAGES, 2, 64, true, false};
}

void PrintTo(const Source& source, std::ostream* out) { *out << source.name; }

// The attachment key without the names the conversion gives nameless attachments.
std::string WithoutGivenNames(const std::string& key) {
  static const std::regex given("(^|\\|)attachment_[0-9]{3}\\.bin(?=\\||$)");
  std::string rest = std::regex_replace(key, given, "");
  if (!rest.empty() && rest.front() == '|') rest.erase(0, 1);
  return rest;
}

using MessageKey = std::tuple<std::wstring, std::string, std::string, std::string, std::string, uint64_t, std::string>;

std::vector<brantic::CollectedMessage> Collected(const fs::path& mailbox) {
  std::vector<brantic::CollectedMessage> records;
  EXPECT_TRUE(brantic::CollectPstMessages(mailbox, records)) << GetLastEngineError();
  return records;
}

// The messages' keys; the body of those named in `bodyGained` (which held only an RTF body,
// whose HTML or text the output gains) is left out of the key.
std::multiset<MessageKey> Messages(const std::vector<brantic::CollectedMessage>& records,
                                   const std::set<std::pair<std::wstring, std::string>>& bodyGained) {
  std::multiset<MessageKey> keys;
  for (const auto& r : records) {
    const uint64_t body = bodyGained.count({r.folderPath, r.subject}) ? 0 : r.bodyHash;
    keys.insert({r.folderPath, r.subject, r.sender, r.recipientKey, WithoutGivenNames(r.attachmentKey), body, r.dateText});
  }
  return keys;
}

// (subject, hash of the bytes) of every attachment with data; attached items carry none.
std::multiset<std::pair<std::string, uint64_t>> AttachmentBytes(const fs::path& mailbox) {
  PstArchive archive;
  std::string error;
  EXPECT_TRUE(archive.Open(mailbox, error, false)) << error;
  std::multiset<std::pair<std::string, uint64_t>> attachments;
  for (std::size_t folder = 0; folder < archive.folders.size(); ++folder) {
    std::string subject;
    archive.ForEachFolderMessage(
        static_cast<int32_t>(folder),
        [&subject](const brantic::PstMessageInfo& row) {
          subject = row.subject;
          return brantic::PwxMsgAction::Process;
        },
        [&](const brantic::PwxAttachment& attachment) {
          if (!attachment.isAttachedItem && !attachment.data.empty()) {
            attachments.insert({subject, Fnv1a64(attachment.data)});
          }
        },
        error);
  }
  return attachments;
}

// Runs a reader of another make on the file; true when it ends with exit code 0.
bool ReaderAccepts(const std::string& program, std::vector<std::string> arguments) {
  platform::ProcessRequest run;
  run.program = platform::FindTool(program);
  run.arguments = std::move(arguments);
  run.mergeErrorIntoOutput = true;
  const platform::ProcessResult result = platform::RunProcess(run);
  return result.Succeeded();
}

class OstToPstMailboxTest : public ::testing::TestWithParam<Source> {};

TEST_P(OstToPstMailboxTest, OutputHoldsTheSameMessages) {
  testsupport::ScratchRuntimeFolder runtime;
  if (const std::string missing = MissingFixture(GetParam()); !missing.empty()) GTEST_SKIP() << missing;
  const fs::path source =
      testsupport::MailboxUnderTest(GetParam().folder, GetParam().fixture, GeneratedRecipe(), runtime.path());
  const fs::path output = runtime.path() / "converted.pst";
  const fs::path writer = PST_WRITER_TOOL;
  ASSERT_TRUE(brantic::ConvertOstToPst(source, output, writer, writer.parent_path() / "seed_empty.pst", 0, true,
                                       nullptr))
      << GetLastEngineError();
  const std::vector<brantic::CollectedMessage> sourceRecords = Collected(source);
  std::set<std::pair<std::wstring, std::string>> bodyless;
  for (const auto& r : sourceRecords) {
    if (r.bodyHash == brantic::HashBodyText("", "")) bodyless.insert({r.folderPath, r.subject});
  }
  const auto expected = Messages(sourceRecords, bodyless);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Messages(Collected(output), bodyless), expected);
  EXPECT_EQ(AttachmentBytes(output), AttachmentBytes(source));
  EXPECT_TRUE(ReaderAccepts("pffexport", {"-q", "-t", (runtime.path() / "export").string(), output.string()}));
  EXPECT_TRUE(ReaderAccepts("readpst", {"-q", "-o", runtime.path().string(), "-t", "e", output.string()}));
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, OstToPstMailboxTest, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
