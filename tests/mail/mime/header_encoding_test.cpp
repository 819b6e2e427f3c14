/*
 * Tests for encoding header values. EncodeHeaderText leaves a value alone when NeedsEncodedWord
 * finds nothing to protect. Otherwise it splits the UTF-8 into chunks on character boundaries and
 * writes each chunk as a base64 encoded word, with one blank between words. FormatMimeParameter
 * chooses a quoted parameter or the percent-encoded extended form. WordPayloads and IsWholeUtf8
 * decode the output again so the chunks can be checked.
 */
#include "mail/mime/header_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/mime/base64.h"
#include "tests/mail/mime/random_text.h"

namespace {

using brantic::EncodeHeaderText;
using brantic::FormatMimeParameter;
using brantic::NeedsEncodedWord;

// The texts the encoded words of EncodeHeaderText carry, in order.
std::vector<std::string> WordPayloads(const std::string& encoded) {
  std::vector<std::string> payloads;
  std::size_t pos = 0;
  while ((pos = encoded.find("=?UTF-8?B?", pos)) != std::string::npos) {
    // 10 is the length of the "=?UTF-8?B?" prefix, so start points at the first payload character.
    const std::size_t start = pos + 10;
    const std::size_t end = encoded.find("?=", start);
    std::string bytes;
    EXPECT_TRUE(brantic::Base64Decode(encoded.substr(start, end - start), bytes));
    payloads.push_back(bytes);
    // The search resumes past the closing "?=", so every word is decoded once and in order.
    pos = end + 2;
  }
  return payloads;
}

bool IsWholeUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The sequence length comes from the lead byte: for 0xE2, 0xE2 & 0xF0 is 0xE0, so the length
    // is 3. A stray continuation byte falls through to 4 and then fails the continuation check.
    const std::size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    // A sequence that runs past the end counts as a split character.
    if (i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

TEST(EncodeHeaderText, PlainAsciiStaysAndTheRestIsEncoded) {
  EXPECT_EQ(EncodeHeaderText(""), "");
  EXPECT_EQ(EncodeHeaderText("Quarterly report (final)"), "Quarterly report (final)");
  // CR and LF each become a blank instead of forcing an encoded word.
  EXPECT_EQ(EncodeHeaderText("two\r\nlines"), "two  lines");
  EXPECT_EQ(EncodeHeaderText("Gr\xC3\xBC\xC3\x9F" "e"), "=?UTF-8?B?R3LDvMOfZQ==?=");
  // A tab forces encoding, and so do the word markers "=?" and "?=", because plain text containing
  // them could be read back as an encoded word.
  EXPECT_EQ(EncodeHeaderText("tab\there"), "=?UTF-8?B?dGFiCWhlcmU=?=");
  EXPECT_EQ(EncodeHeaderText("a =? b"), "=?UTF-8?B?YSA9PyBi?=");
  EXPECT_EQ(EncodeHeaderText("a ?= b"), "=?UTF-8?B?YSA/PSBi?=");
}

TEST(NeedsEncodedWord, ControlBytesDelEightBitAndWordMarkers) {
  EXPECT_FALSE(NeedsEncodedWord("plain text ~!@#"));
  for (const std::string& text : {std::string("\t"), std::string(1, '\0'), std::string("\x1B"),
                                 std::string("\x7F"), std::string("\x80"), std::string("=?"),
                                 std::string("?=")}) {
    // The byte is placed between letters, so it is detected in mid-text and not only at the edges.
    EXPECT_TRUE(NeedsEncodedWord("a" + text + "b")) << static_cast<int>(text[0]);
  }
}

// 100 bytes of two-byte characters are cut into 36, 36 and 28 bytes. 36 is even, so no character
// is split, and the three words are joined by exactly two blanks.
TEST(EncodeHeaderText, HundredBytesOfTwoByteCharactersMakeThreeWords) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "\xC3\xA9";
  const std::string encoded = EncodeHeaderText(text);
  const std::vector<std::string> payloads = WordPayloads(encoded);
  ASSERT_EQ(payloads.size(), 3u);
  EXPECT_EQ(payloads[0].size(), 36u);
  EXPECT_EQ(payloads[1].size(), 36u);
  EXPECT_EQ(payloads[2].size(), 28u);
  EXPECT_EQ(std::count(encoded.begin(), encoded.end(), ' '), 2);
}

// Invalid UTF-8 is cut without regard to characters, but every byte is still carried and chunks
// never exceed 36 bytes.
TEST(EncodeHeaderText, InvalidUtf8IsCarriedByteForByte) {
  const std::string text = std::string("\xFF\xFE\xE2\x82", 4) + std::string(60, '\x80');
  std::string joined;
  for (const std::string& payload : WordPayloads(EncodeHeaderText(text))) {
    EXPECT_LE(payload.size(), 36u);
    joined += payload;
  }
  EXPECT_EQ(joined, text);
}

TEST(EncodeHeaderTextProperty, WordsNeverSplitACharacterAndCarryAllBytes) {
  // With a fixed seed, every run checks the same 300 texts.
  testsupport::RandomText random(7);
  for (int round = 0; round < 300; ++round) {
    const std::string text = random.Utf8Characters(random.Size(1, 200));
    const std::string encoded = EncodeHeaderText(text);
    if (!NeedsEncodedWord(text)) {
      EXPECT_EQ(encoded, text);
      continue;
    }
    std::string joined;
    for (const std::string& payload : WordPayloads(encoded)) {
      EXPECT_LE(payload.size(), brantic::kEncodedWordTextBytes);
      EXPECT_TRUE(IsWholeUtf8(payload)) << round;
      joined += payload;
    }
    EXPECT_EQ(joined, text) << round;
  }
}

TEST(FormatMimeParameter, QuotedOrExtendedForm) {
  EXPECT_EQ(FormatMimeParameter("filename", "my report.pdf"), "filename=\"my report.pdf\"");
  // In the quoted form, a quote and a backslash are each escaped with a backslash.
  EXPECT_EQ(FormatMimeParameter("filename", "a\"b\\c"), "filename=\"a\\\"b\\\\c\"");
  // A non-ASCII value, or one with a NUL, takes the extended form with percent encoding. The
  // parameter name is trimmed first.
  EXPECT_EQ(FormatMimeParameter(" name ", "R\xC3\xA9sum\xC3\xA9 1.pdf"),
            "name*=UTF-8''R%C3%A9sum%C3%A9%201.pdf");
  EXPECT_EQ(FormatMimeParameter("filename", "a\r\nb"), "filename=\"a  b\"");
  EXPECT_EQ(FormatMimeParameter("filename", std::string("a\0b", 3)), "filename*=UTF-8''a%00b");
  // The listed attribute characters stay as they are. A blank, "%", "'", "*", a quote and the
  // parentheses are percent-encoded.
  EXPECT_EQ(brantic::PercentEncodeAttr("!#$&+-.^_`|~ %'*\"()"), "!#$&+-.^_`|~%20%25%27%2A%22%28%29");
}

TEST(Base64Encode, PaddingOnOneLine) {
  EXPECT_EQ(brantic::Base64Encode(""), "");
  EXPECT_EQ(brantic::Base64Encode("f"), "Zg==");
  EXPECT_EQ(brantic::Base64Encode("fo"), "Zm8=");
  EXPECT_EQ(brantic::Base64Encode("foo"), "Zm9v");
  // 60 bytes encode to 80 characters with no line break, because header words are written on one
  // line.
  EXPECT_EQ(brantic::Base64Encode(std::string(60, 'a')).find('\n'), std::string::npos);
}

}  // namespace
