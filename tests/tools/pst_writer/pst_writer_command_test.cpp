// The pst_writer command: an empty seed, a manifest added to a seed, and untrusted input that
// must fail with one line of reason, leave the seed as it was and leave no output behind.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_tmpfs.h"
#include "tests/tools/pst_writer/edge_case_mailbox.h"
#include "tools/pst_writer/mailbox_generator.h"
#include "tools/pst_writer/manifest_reader.h"
#include "tools/pst_writer/pst_writer_command.h"
#include "tools/pst_writer/seed_reader.h"

namespace fs = std::filesystem;
using pstwriter::MailFolder;
using pstwriter::MailMessage;

namespace {

// Binary mode keeps every byte as given, with no newline translation. The temporary stream is
// closed at the end of the statement, so the file is complete before any later line reads it.
void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// One message as read back from a written mailbox, flattened into plain values so that whole lists
// of messages can be compared with == against an expected list.
struct SeenMessage {
  std::string folder;  // names joined by "/"
  std::string subject;
  std::string body;
  std::vector<std::string> attachments;  // "name=bytes"
  bool read = false;
  uint64_t time = 0;
  bool operator==(const SeenMessage&) const = default;
};

// Reads a mailbox through ReadSeedMailbox and returns its messages in the order that reader
// reports them. When folders is given, each folder path it visits is appended to it as a
// "/"-joined string.
std::vector<SeenMessage> ReadBack(const fs::path& mailbox, std::vector<std::string>* folders = nullptr) {
  std::vector<SeenMessage> messages;
  auto join = [](const std::vector<std::string>& path) {
    std::string joined;
    // The separator goes only between names: {"Inbox","Projects"} gives "Inbox/Projects", and the
    // empty path of the top folder gives "". That is why root messages carry the folder "" in the
    // expected lists.
    for (const std::string& name : path) joined += (joined.empty() ? "" : "/") + name;
    return joined;
  };
  pstwriter::ReadSeedMailbox(
      mailbox, [&](const std::vector<std::string>& path) { if (folders) folders->push_back(join(path)); },
      [&](const std::vector<std::string>& path, const MailMessage& message) {
        // The HTML body is preferred when it is not empty, so a plain-only message compares on
        // bodyPlain, and a message with neither body compares as "".
        SeenMessage seen{join(path), message.subject, message.bodyHtml.empty() ? message.bodyPlain : message.bodyHtml,
                         {}, message.read, message.deliveryTime};
        for (const auto& attachment : message.attachments) {
          // An attached message shows as "name=>subject>subject..." down its chain.
          std::string value(attachment.data.begin(), attachment.data.end());
          // Only the first embedded message of each attachment is followed, and from it only the
          // first attachment's first embedded message. A chain fwd, then inner, then innermost
          // thus reads "fwd=>inner>innermost" when the outer attachment holds no data bytes.
          const MailMessage* inner = attachment.embedded.empty() ? nullptr : &attachment.embedded.front();
          while (inner != nullptr) {
            value += ">" + inner->subject;
            const auto& next = inner->attachments;
            inner = !next.empty() && !next.front().embedded.empty() ? &next.front().embedded.front() : nullptr;
          }
          seen.attachments.push_back(attachment.fileName + "=" + value);
        }
        messages.push_back(std::move(seen));
      });
  return messages;
}

// Each test gets a fresh scratch folder holding a seed mailbox with one message in Inbox and two
// attachment source files, plus paths for the output and the manifest. seedBytes_ keeps the seed
// as written, so any test can check the seed was not touched.
class PstWriterCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_ = scratch_.path() / "seed.pst";
    MailFolder top;
    MailMessage kept;
    kept.subject = "Kept from the seed";
    kept.bodyPlain = "seed body";
    kept.read = true;
    kept.deliveryTime = pstwriter::ParseIsoUtc("2020-05-06T07:08:09Z");
    pstwriter::MailAttachment file;
    file.fileName = "seed.bin";
    file.data = {1, 2, 3};
    kept.attachments.push_back(file);
    top.folders.push_back({"Inbox", {kept}, {}});
    // The seed is written by the library's own mailbox writer, so these tests read it back through
    // the same seed reader the command uses.
    pstwriter::WriteMailboxFile(seed_, top, pstwriter::StoreKeyFromSeed(3));
    seedBytes_ = testsupport::ReadFileBytes(seed_);
    // The length 12 must be given because the text begins with a NUL byte; built from the bare
    // pointer, the string would stop there and be empty.
    WriteText(scratch_.path() / "a1.bin", std::string("\0attachment\xff", 12));
    WriteText(scratch_.path() / "a2.bin", "->second<-");  // the attachment is a range of it
    output_ = scratch_.path() / "out.pst";
    manifest_ = scratch_.path() / "manifest.json";
  }

  // The manifest as the conversion writes it: compact, keys in their fixed order.
  std::string Manifest() const {
    const std::string a1 = (scratch_.path() / "a1.bin").string();
    const std::string a2 = (scratch_.path() / "a2.bin").string();
    // The two attachment paths are spliced in at run time. The root message tests escaped quotes,
    // a tab and a CRLF body. The Inbox message references cid:c1 and has two attachments; the
    // second is offset 2, length 6 of "->second<-", which is "second". Inbox/Projects has no
    // messages of its own and holds the nested Folder.
    return R"({"compatibilityMode":"Outlook2010RTM","root":{"messages":[{"subject":"At the top \"quoted\"\ttab","bodyPlain":"plain\r\nline","from":{"name":"Ann","email":"ann@example.com"},"recipients":[{"name":"Bob","email":"","type":"to"}],"date":"2021-03-01T12:00:00Z","read":false,"attachments":[]}],"folders":[{"name":"Inbox","messages":[{"subject":"Новое письмо","bodyHtml":"<p>hi <img src=\"cid:c1\"></p>","from":{"name":"Ann","email":"ann@example.com"},"recipients":[],"read":true,"attachments":[{"path":")" +
           a1 + R"(","name":"picture.png","cid":"c1","mime":"image/png"},{"path":")" + a2 +
           R"(","offset":2,"length":6,"name":"notes.txt"}]}],"folders":[{"name":"Projects","messages":[],"folders":[{"name":"Folder","messages":[{"subject":"deep","read":true,"attachments":[]}],"folders":[]}]}]}]}})";
  }

  // Whatever the command writes to its output stream is handed back as the error text, and its
  // exit code is returned unchanged.
  int Run(const std::vector<std::string>& arguments, std::string* errors = nullptr) {
    std::ostringstream out;
    int code = pstwriter::RunPstWriter(arguments, out);
    if (errors) *errors = out.str();
    return code;
  }

  testsupport::ScratchFolder scratch_;
  fs::path seed_;
  fs::path output_;
  fs::path manifest_;
  std::string seedBytes_;
};

TEST_F(PstWriterCommandTest, EmptyModeWritesAMailboxWithOnlyTheStandardFolders) {
  // --empty needs no seed or manifest. ReadBack finds no messages, and the only folder path it
  // reports is "Deleted Items".
  ASSERT_EQ(Run({"--empty", "--out", output_.string()}), pstwriter::kExitSuccess);
  std::vector<std::string> folders;
  EXPECT_TRUE(ReadBack(output_, &folders).empty());
  EXPECT_EQ(folders, std::vector<std::string>{"Deleted Items"});
}

// The manifest's "Inbox" is merged into the seed's Inbox rather than added as a second folder, so
// the seed's message and the manifest's message both read back under "Inbox".
TEST_F(PstWriterCommandTest, ManifestMessagesJoinTheSeedsFoldersByName) {
  WriteText(manifest_, Manifest());
  std::string errors;
  ASSERT_EQ(Run({"--manifest", manifest_.string(), "--seed", seed_.string(), "--out", output_.string()}, &errors),
            pstwriter::kExitSuccess)
      << errors;
  EXPECT_TRUE(errors.empty());
  // A successful run must leave the seed byte for byte as it was; only --out is written.
  EXPECT_EQ(testsupport::ReadFileBytes(seed_), seedBytes_);
  std::vector<std::string> folders;
  const std::vector<SeenMessage> seen = ReadBack(output_, &folders);
  EXPECT_EQ(folders, (std::vector<std::string>{"Deleted Items", "Inbox", "Inbox/Projects", "Inbox/Projects/Folder"}));
  // The root message comes first with folder "". Messages without a "date" compare at time 0. The
  // seed's message keeps its read flag, date and three-byte attachment. The range attachment reads
  // back as "second".
  const std::vector<SeenMessage> expected = {
      {"", "At the top \"quoted\"\ttab", "plain\r\nline", {}, false, pstwriter::ParseIsoUtc("2021-03-01T12:00:00Z")},
      {"Inbox", "Kept from the seed", "seed body", {"seed.bin=\x01\x02\x03"}, true,
       pstwriter::ParseIsoUtc("2020-05-06T07:08:09Z")},
      {"Inbox", "Новое письмо", "<p>hi <img src=\"cid:c1\"></p>",
       {"picture.png=" + std::string("\0attachment\xff", 12), "notes.txt=second"}, true, 0},
      {"Inbox/Projects/Folder", "deep", "", {}, true, 0},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(PstWriterCommandTest, TheOutputOfOneRunSeedsTheNext) {
  WriteText(manifest_, Manifest());
  const fs::path second = scratch_.path() / "second.pst";
  ASSERT_EQ(Run({"--manifest", manifest_.string(), "--seed", seed_.string(), "--out", output_.string()}), 0);
  ASSERT_EQ(Run({"--manifest", manifest_.string(), "--seed", output_.string(), "--out", second.string()}), 0);
  const std::vector<SeenMessage> once = ReadBack(output_);
  const std::vector<SeenMessage> twice = ReadBack(second);
  // once holds four messages: the root one, the seed's, the Inbox one and "deep". Seeding from
  // that output adds the manifest's three again, giving 7 = 2 × 4 − 1.
  EXPECT_EQ(twice.size(), 2 * once.size() - 1);  // the seed's own message is not repeated
}

// Each case writes its manifest, runs the command once and requires: the expected code, the reason
// somewhere in the output, exactly one newline, no "IOException" text, an untouched fixture seed,
// an output that is absent or unchanged, and no ".tmp-" files left in scratch.
TEST_F(PstWriterCommandTest, UntrustedInputFailsWithOneLineAndLeavesNothingBehind) {
  const fs::path notPst = scratch_.path() / "notes.pst";
  WriteText(notPst, "not a mailbox at all");
  const fs::path truncated = scratch_.path() / "truncated.pst";
  fs::copy_file(seed_, truncated);
  // The truncated copy only needs "seed mailbox" somewhere in its reason, so any of the
  // seed-mailbox messages satisfies it.
  pstwriter::TruncateMailbox(truncated, 20000);
  const std::string good = Manifest();
  // The range case asks for offset 4, length 7 of the 10-byte a2.bin, which would end at byte 11.
  const struct {
    const char* name;
    std::string manifest;
    fs::path seed;
    fs::path output;
    int code;
    const char* reason;
  } cases[] = {
      {"malformed JSON", R"({"root":{"messages":[)", seed_, output_, 1, "not valid JSON"},
      {"no root", R"({"compatibilityMode":"Outlook2010RTM"})", seed_, output_, 1, "lacks \"root\""},
      {"messages not an array", R"({"root":{"messages":{},"folders":[]}})", seed_, output_, 1, "not an array"},
      {"read not a boolean", R"({"root":{"messages":[{"read":"yes"}],"folders":[]}})", seed_, output_, 1,
       "\"read\""},
      {"bad date", R"({"root":{"messages":[{"date":"yesterday"}],"folders":[]}})", seed_, output_, 1, "invalid date"},
      {"category not a string", R"({"root":{"messages":[{"categories":["red",2]}],"folders":[]}})", seed_, output_,
       1, "a category is not a string"},
      {"flags not a count", R"({"root":{"messages":[{"flags":-3}],"folders":[]}})", seed_, output_, 1,
       "\"flags\" of a message is not a count"},
      {"subject marker too large", R"({"root":{"messages":[{"subject":"s","subjectMarker":65536}],"folders":[]}})",
       seed_, output_, 1, "\"subjectMarker\" is too large"},
      {"message not an object", R"({"root":{"messages":[3],"folders":[]}})", seed_, output_, 1,
       "a message is not an object"},
      {"attached messages too deep",
       R"({"root":{"messages":[{"attachments":[{"message":{"attachments":[{"message":{"attachments":[{"message":{"attachments":[{"message":{"attachments":[{"message":{"attachments":[{"message":{"attachments":[{"message":{"attachments":[{"message":{"attachments":[{"message":{}}]}}]}}]}}]}}]}}]}}]}}]}}]}],"folders":[]}})",
       seed_, output_, 1, "nested too deeply"},
      {"missing attachment file",
       R"({"root":{"messages":[{"attachments":[{"path":"/nonexistent/a.bin","name":"a"}]}],"folders":[]}})", seed_,
       output_, 1, "attachment file not found: /nonexistent/a.bin"},
      {"attachment range beyond its file",
       R"({"root":{"messages":[{"attachments":[{"path":")" + (scratch_.path() / "a2.bin").string() +
           R"(","offset":4,"length":7,"name":"a"}]}],"folders":[]}})",
       seed_, output_, 1, "attachment range beyond its file"},
      {"offset not a count",
       R"({"root":{"messages":[{"attachments":[{"path":"a.bin","offset":-1,"name":"a"}]}],"folders":[]}})", seed_,
       output_, 1, "\"offset\" of an attachment is not a count"},
      {"seed not a mailbox", good, notPst, output_, 1, "seed mailbox is damaged or not a PST"},
      {"truncated seed", good, truncated, output_, 1, "seed mailbox"},
      {"missing seed", good, scratch_.path() / "none.pst", output_, 1, "seed mailbox not found"},
      {"output is the seed", good, seed_, seed_, 1, "must not be the seed"},
      {"output is the manifest", good, seed_, manifest_, 1, "must not be the manifest"},
      {"output is a folder", good, seed_, scratch_.path(), 1, "is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(manifest_, c.manifest);
    const std::string outputBefore = fs::exists(c.output) && fs::is_regular_file(c.output) ? testsupport::ReadFileBytes(c.output) : "";
    std::string errors;
    EXPECT_EQ(Run({"--manifest", manifest_.string(), "--seed", c.seed.string(), "--out", c.output.string()}, &errors),
              c.code);
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.find("IOException"), std::string::npos) << errors;
    // The fixture seed is checked in every case, including those whose seed is another file, and
    // the case that names the seed as its output.
    EXPECT_EQ(testsupport::ReadFileBytes(seed_), seedBytes_);
    // The default output must not exist at all. An existing file used as output (seed or manifest)
    // must keep its bytes. The folder case is only checked for leftovers below.
    if (c.output == output_) {
      EXPECT_FALSE(fs::exists(output_));
    } else if (fs::is_regular_file(c.output)) {
      EXPECT_EQ(testsupport::ReadFileBytes(c.output), outputBefore);
    }
    // The scan is not recursive: only files directly in scratch are checked for a ".tmp-" name.
    for (const auto& entry : fs::directory_iterator(scratch_.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
  }
}

// A disk that refuses the output or the work files beside it: the output is named, never its
// temporary name, and nothing is left in its folder.
TEST_F(PstWriterCommandTest, TheOutputsDiskRefusingAWriteNamesTheOutput) {
  testsupport::SmallTmpfs full(scratch_.path() / "full", 128 * 1024);
  testsupport::SmallTmpfs readOnly(scratch_.path() / "read-only", 64 * 1024, true);
  // The test is skipped, not failed, when either small file system cannot be mounted; the skip
  // message gives the first one's reason.
  if (!full.mounted() || !readOnly.mounted()) GTEST_SKIP() << "no small file system: " << full.reason();
  const struct {
    std::vector<std::string> arguments;
    fs::path output;
    std::string reason;
  } cases[] = {
      {{"--generate", "--messages", "200", "--attachment-bytes", "8192"}, full.path() / "out.pst",
       "No space left on device"},
      {{"--empty"}, readOnly.path() / "out.pst", "Read-only file system"},
  };
  // The generated case asks for 200 messages with --attachment-bytes 8192 on a 128 KiB file
  // system. The --empty case writes to a read-only one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--out", c.output.string()});
    std::string errors;
    EXPECT_EQ(Run(arguments, &errors), pstwriter::kExitFailure);
    // The whole error output must be exactly this line, naming the path given to --out with the
    // system's error text. A work file's name in its place fails the comparison.
    EXPECT_EQ(errors, "pst_writer: cannot write " + c.output.string() + ": " + c.reason + "\n");
    // Neither the output nor any work file may remain beside it.
    EXPECT_TRUE(fs::is_empty(c.output.parent_path()));
  }
}

TEST_F(PstWriterCommandTest, AttachedMessagesAndFoldersNamedAfterTheirMessages) {
  const std::string a2 = (scratch_.path() / "a2.bin").string();
  // "Late" names itself after its messages and sub-folder; its messages keep their order.
  WriteText(manifest_, R"({"root":{"messages":[{"subject":"outer","attachments":[{"name":"fwd","message":{"subject":"inner","attachments":[{"message":{"subject":"innermost","attachments":[{"path":")" +
                           a2 + R"("}]}}]}}]}],"folders":[{"messages":[{"subject":"late 1"},{"subject":"late 2"}],"folders":[{"name":"Below","messages":[{"subject":"below"}],"folders":[]}],"name":"Late"},{"name":"","messages":[{"subject":"unnamed"}],"folders":[]}]}})");
  std::string errors;
  ASSERT_EQ(Run({"--manifest", manifest_.string(), "--seed", seed_.string(), "--out", output_.string()}, &errors), 0)
      << errors;
  // Attached messages are not counted as folder messages, so six remain: outer, the seed's, late
  // 1, late 2, below and unnamed.
  const std::vector<SeenMessage> seen = ReadBack(output_);
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].subject, "outer");
  EXPECT_EQ(seen[0].attachments, std::vector<std::string>{"fwd=>inner>innermost"});
  std::vector<std::string> placed;
  for (const SeenMessage& message : seen) placed.push_back(message.folder + ":" + message.subject);
  // "Late" is placed by name although its "name" key comes after its messages and folders. The
  // folder whose name is "" reads back as "Folder".
  EXPECT_EQ(placed, (std::vector<std::string>{":outer", "Inbox:Kept from the seed", "Late:late 1", "Late:late 2",
                                              "Late/Below:below", "Folder:unnamed"}));
}

// The subject and HTML body hold single high bytes that are not valid UTF-8. The run must accept
// them and write an output.
TEST_F(PstWriterCommandTest, BodiesInACodePageAreTakenAsTheyAre) {
  WriteText(manifest_, "{\"root\":{\"messages\":[{\"subject\":\"caf\xe9\",\"bodyHtml\":\"<p>\x93q\x94</p>\"}],"
                       "\"folders\":[]}}");
  std::string errors;
  EXPECT_EQ(Run({"--manifest", manifest_.string(), "--seed", seed_.string(), "--out", output_.string()}, &errors), 0)
      << errors;
  EXPECT_TRUE(fs::exists(output_));
}

TEST_F(PstWriterCommandTest, BadCommandLinesAreUsageErrors) {
  // In order: no arguments; no --out; two modes at once; a manifest without a seed; a non-numeric
  // count; --out with no value; an unknown option. Each must give kExitUsage with one line and
  // create no output.
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"--empty"},
      {"--empty", "--generate", "--out", output_.string()},
      {"--manifest", manifest_.string(), "--out", output_.string()},
      {"--generate", "--messages", "ten", "--out", output_.string()},
      {"--out"},
      {"--colour", "--out", output_.string()},
  };
  for (const auto& line : lines) {
    std::string errors;
    EXPECT_EQ(Run(line, &errors), pstwriter::kExitUsage);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_FALSE(fs::exists(output_));
  }
}

TEST(IsoUtcDates, ParseTheManifestFormatOnly) {
  // Values are 100-nanosecond ticks since 1601-01-01, so one second past that epoch is 10,000,000,
  // and the leap day 2000-02-29 is accepted.
  EXPECT_EQ(pstwriter::ParseIsoUtc("1970-01-01T00:00:00Z"), 116444736000000000ull);
  EXPECT_EQ(pstwriter::ParseIsoUtc("1601-01-01T00:00:01Z"), 10000000ull);
  EXPECT_EQ(pstwriter::ParseIsoUtc("2000-02-29T23:59:59Z"), 125963423990000000ull);
  // Each rejected form gives 0: empty text, a space for T, a missing Z, month 13, a year before
  // 1601 and a trailing space.
  for (const char* text : {"", "2021-03-01 12:00:00Z", "2021-03-01T12:00:00", "2021-13-01T12:00:00Z",
                           "1600-12-31T23:59:59Z", "2021-03-01T12:00:00Z "}) {
    EXPECT_EQ(pstwriter::ParseIsoUtc(text), 0u) << text;
  }
}

TEST(GeneratedMailboxes, AreTheSameForTheSameSeedOnly) {
  testsupport::ScratchFolder scratch;
  // Only the first field is changed for the third file; 42 is written twice and must match byte
  // for byte, while 43 must differ.
  const pstwriter::GeneratorRecipe recipe{42, 4, 40, 3, 2000, true, true};
  pstwriter::WriteGeneratedMailbox(scratch.path() / "a.pst", recipe);
  pstwriter::WriteGeneratedMailbox(scratch.path() / "b.pst", recipe);
  pstwriter::GeneratorRecipe other = recipe;
  other.seed = 43;
  pstwriter::WriteGeneratedMailbox(scratch.path() / "c.pst", other);
  EXPECT_EQ(testsupport::ReadFileBytes(scratch.path() / "a.pst"), testsupport::ReadFileBytes(scratch.path() / "b.pst"));
  EXPECT_NE(testsupport::ReadFileBytes(scratch.path() / "a.pst"), testsupport::ReadFileBytes(scratch.path() / "c.pst"));
}

}  // namespace
