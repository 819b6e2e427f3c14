// Subject normalisation, reply markers, body hashes, recipient keys and ISO dates.
#include <gtest/gtest.h>

#include "mail/collection/identity_text.h"
#include "mail/collection/message_keys.h"
#include "mail/export/fnv1a64.h"
#include "mail/helpers/filetime.h"

namespace {

using brantic::NormalizeSubject;

// A marker is re, fw or fwd in any case, after optional leading spaces. It may be followed
// directly by brackets, empty or holding digits, and then by spaces before the colon. Only the
// text through the colon is removed, so the space after it stays. Anything else returns false and
// leaves the text unchanged, for example a space before the bracket, an unclosed bracket, or a
// longer word.
TEST(IdentityText, ReplyMarkers) {
  struct Case {
    const char* subject;
    bool stripped;
    const char* rest;
  };
  const Case cases[] = {
      {"Re: x", true, " x"},
      {"  fwd:x", true, "x"},
      {"FW :x", true, "x"},
      {"Re[2]: x", true, " x"},
      {"Re[2] : x", true, " x"},
      {"Re[]: x", true, " x"},
      {"Re [2]: x", false, "Re [2]: x"},
      {"Re[2 x", false, "Re[2 x"},
      {"Re[2: x", false, "Re[2: x"},
      {"Reply: x", false, "Reply: x"},
      {"fwdx: x", false, "fwdx: x"},
      {"Re", false, "Re"},
      {"Re x: y", false, "Re x: y"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.subject;
    EXPECT_EQ(brantic::StripReplyPrefix(text), c.stripped) << c.subject;
    EXPECT_EQ(text, c.rest) << c.subject;
  }
}

TEST(IdentityText, NormalizedSubjects) {
  // With stripping on, repeated markers (RE: then Fwd:) are all removed. The rest is lowercased
  // with runs of spaces collapsed.
  EXPECT_EQ(NormalizeSubject("RE: Fwd: Hello  World", true), "hello world");
  EXPECT_EQ(NormalizeSubject("RE: Fwd: Hello  World", false), "re: fwd: hello world");
  EXPECT_EQ(NormalizeSubject("Re: Report", true), NormalizeSubject("FW:  report ", true));
  EXPECT_NE(NormalizeSubject("Re: Report", false), NormalizeSubject("FW:  report ", false));
  // CR, LF, tab, vertical tab and form feed all count as space: they are trimmed at the ends and
  // collapsed to one space inside.
  EXPECT_EQ(NormalizeSubject("\r\n\t a\x0B\x0C" "B \n", false), "a b");
  // Bytes above 0x7F are kept as they are; only A-Z change case.
  EXPECT_EQ(NormalizeSubject("\xC3\x84PFEL \xFF", false), "\xC3\x84pfel \xFF");
  EXPECT_EQ(brantic::CollapseSpaceLower("  "), "");
  EXPECT_EQ(brantic::TrimSpace(" \t\r\n"), "");
}

TEST(IdentityText, BodyHashes) {
  const uint64_t empty = brantic::HashBodyText("", "");
  // Empty bodies hash to the FNV-1a offset basis, since no byte is mixed in.
  EXPECT_EQ(empty, kFnv1a64OffsetBasis);
  // A non-empty plain body is used and the HTML is ignored. Otherwise tags are dropped, adjacent
  // tag text is separated by a space, and a stray '>' also becomes a space.
  EXPECT_EQ(brantic::HashBodyText("<p>ignored</p>", "Hello  World\r\n"), brantic::HashIdentityKey("hello world"));
  EXPECT_EQ(brantic::HashBodyText("<p>Hello</p><b>World</b>", ""), brantic::HashIdentityKey("hello world"));
  EXPECT_EQ(brantic::HashBodyText("a>b", ""), brantic::HashIdentityKey("a b"));
  // An HTML body that is only an image tag hashes like an empty body.
  EXPECT_EQ(brantic::HashBodyText("<img src=x>", ""), empty);
  EXPECT_NE(brantic::HashBodyText("", "body1"), brantic::HashBodyText("", "body2"));
}

TEST(IdentityText, RecipientKeys) {
  EXPECT_EQ(brantic::RecipientKeyOfDisplayTo(" Bob ; alice;;CAROL"), "alice;bob;carol");
  EXPECT_EQ(brantic::RecipientKeyOfDisplayTo("\r\n;  ;"), "");
  EXPECT_EQ(brantic::RecipientKeyOfDisplayTo(""), "");
  // Entries sort by byte value, so the lowercased "zed" comes before the entry starting with 0xC3.
  EXPECT_EQ(brantic::RecipientKeyOfDisplayTo("\xC3\x89mile;Zed"), "zed;\xC3\x89mile");
}

TEST(IdentityText, IsoUtcDates) {
  // A FILETIME of 0 and any value with the top bit set format as empty text. 116444736000000000
  // ticks is the Unix epoch.
  EXPECT_EQ(FormatIsoUtc(0), "");
  EXPECT_EQ(FormatIsoUtc(116444736000000000ULL), "1970-01-01T00:00:00Z");
  EXPECT_EQ(FormatIsoUtc(116444736000000000ULL + 10'000'000ULL * 86'399 + 9'999'999), "1970-01-01T23:59:59Z");
  EXPECT_EQ(FormatIsoUtc(0x8000000000000000ULL), "");
}

}  // namespace
