/*
 * Tests the helpers that carry a mailbox path from one process to another. They resolve a typed
 * path against the caller's folder, extract a quoted command path, and encode a path as a bounded
 * UTF-16 little-endian message and decode it back. They also sort a received path into folder,
 * mailbox or ignored.
 */
#include "shell/app/path_pipe_message.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

TEST(PathInCallerFolder, ResolvesOnlyRelativePaths) {
  struct Case {
    std::wstring typed, folder, expected;
  };
  // Relative paths are joined to the folder and their . and .. parts are collapsed. Absolute paths
  // are kept unchanged. An empty folder leaves a relative path as typed, and an empty path stays
  // empty.
  const Case cases[] = {
      {L"a.pst", L"/home/u", L"/home/u/a.pst"},
      {L"../mail/./a b.ost", L"/home/u/docs", L"/home/u/mail/a b.ost"},
      {L"/srv/a.pst", L"/home/u", L"/srv/a.pst"},
      {L"a.pst", L"", L"a.pst"},
      {L"", L"/home/u", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathInCallerFolder(c.typed, std::filesystem::path(c.folder)), c.expected) << c.typed;
  }
}

TEST(QuotedCommandPath, TakesTheTextBetweenTheOuterCharactersOnlyAfterALeadingQuote) {
  // Only text that starts with a quote is unwrapped, by dropping its first and last characters. A
  // lone quote or an empty pair gives an empty path.
  EXPECT_EQ(QuotedCommandPath(L"\"/home/u/my mail/a.pst\""), L"/home/u/my mail/a.pst");
  EXPECT_EQ(QuotedCommandPath(L"/home/u/a.pst"), L"");
  EXPECT_EQ(QuotedCommandPath(L"-in a"), L"");
  EXPECT_EQ(QuotedCommandPath(L""), L"");
  EXPECT_EQ(QuotedCommandPath(L"\""), L"");
  EXPECT_EQ(QuotedCommandPath(L"\"\""), L"");
}

TEST(PathMessage, IsUtf16LittleEndianWithoutTerminatorAndDecodesBack) {
  const std::wstring path = L"/m\u00e4il/\U0001F600.pst";  // a surrogate pair on the wire
  const std::optional<std::string> bytes = EncodePathMessage(path);
  ASSERT_TRUE(bytes);
  // Each UTF-16 unit is written low byte first. The emoji takes two units, so the size is twice
  // the unit count, and the message ends on the last character's bytes with no terminator.
  const std::string expectedStart("/\0m\0\xe4\0", 6);
  EXPECT_EQ(bytes->substr(0, 6), expectedStart);
  EXPECT_EQ(bytes->size(), 2 * platform::Utf16UnitCount(path));
  EXPECT_EQ(bytes->substr(bytes->size() - 2), std::string("t\0", 2));
  EXPECT_EQ(DecodePathMessage(*bytes), path);
}

TEST(PathMessage, SizeIsBoundedOnBothEnds) {
  // kMaxPathMessageBytes / 2 single-unit characters fill the limit exactly. One more character, or
  // an empty path, yields no message.
  const std::wstring fits(kMaxPathMessageBytes / 2, L'a');
  ASSERT_TRUE(EncodePathMessage(fits));
  EXPECT_EQ(EncodePathMessage(fits)->size(), kMaxPathMessageBytes);
  EXPECT_FALSE(EncodePathMessage(fits + L"a"));
  EXPECT_FALSE(EncodePathMessage(L""));
}

TEST(PathMessage, DecodingStopsAtAZeroCharacterAndDropsAnOddByte) {
  // Decoding stops at the first zero unit, and a trailing odd byte is dropped.
  EXPECT_EQ(DecodePathMessage(std::string("a\0b\0\0\0c\0", 8)), L"ab");
  EXPECT_EQ(DecodePathMessage(std::string("a\0b", 3)), L"a");
  EXPECT_EQ(DecodePathMessage(""), L"");
}

TEST(ReceivedPath, FoldersAndMailboxNamesCountAndEverythingElseIsIgnored) {
  testsupport::ScratchFolder scratch;
  const fs::path folder = scratch.path() / "mail.pst.d";
  fs::create_directory(folder);
  std::ofstream(scratch.path() / "photo.jpg") << "x";
  const auto kind = [](const fs::path& path) { return ClassifyReceivedPath(platform::Utf8ToWide(path.string())); };

  // A folder counts by being a directory, whatever its name. Mailboxes are recognised by a .pst or
  // .ost extension in any case, and need not exist. A bare name "pst" or a trailing extension such
  // as .bak is ignored.
  EXPECT_EQ(kind(folder), ReceivedPathKind::kFolder);
  EXPECT_EQ(kind(scratch.path() / "ENRON.PST"), ReceivedPathKind::kMailbox);  // need not exist
  EXPECT_EQ(kind(scratch.path() / "box.Ost"), ReceivedPathKind::kMailbox);
  EXPECT_EQ(kind(scratch.path() / "photo.jpg"), ReceivedPathKind::kIgnored);
  EXPECT_EQ(kind(scratch.path() / "pst"), ReceivedPathKind::kIgnored);
  EXPECT_EQ(kind(scratch.path() / "a.pst.bak"), ReceivedPathKind::kIgnored);
  EXPECT_EQ(ClassifyReceivedPath(L""), ReceivedPathKind::kIgnored);
}

}  // namespace
