// Hostile record fields: CR/LF, NUL, huge words, invalid UTF-8 and unknown charsets never
// add a header, break a line limit or crash the writer or the header parser.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mail/eml/eml_writer.h"
#include "mail/eml/header_block.h"
#include "mail/mime/address_parser.h"
#include "mail/mime/encoded_words.h"
#include "mail/mime/mail_date.h"
#include "tests/mail/mime/random_text.h"
#include "tests/mail/support/pst_log_capture.h"

namespace {

using brantic::PstMessage;

// Mixes CRLF, a lone LF and a lone CR and ends with an empty line, so writing any of them
// unchanged would start a new header line or end the header block early.
const std::string kInjection = "\r\nBcc: mallory@example.net\r\nX-Injected: 1\n\rX-Bare: 2\r\n\r\nbody";
// 10,000 bytes without a space, well over the 998-byte line limit, so the writer must fold or
// encode it to keep every line within bounds.
const std::string kHugeWord(10'000, 'W');
const std::string kInvalidUtf8 = "\xFF\xFE\xC3(\xE2\x82\xF0\x9F\x98";
// The length argument keeps the embedded NUL, which construction from a C string would stop at.
const std::string kNul("a\0b", 3);

// Splits on CRLF only, so a bare CR or LF stays inside a line where ExpectSoundMessage can find
// it; a trailing CRLF adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Every field of the record that reaches a header, filled with `value`.
PstMessage MessageWithEveryField(const std::string& value) {
  PstMessage message;
  for (std::string* field :
       {&message.subject, &message.senderName, &message.senderAddressType, &message.senderEmailAddress,
        &message.senderSmtpAddress, &message.displayTo, &message.displayCc, &message.displayBcc,
        &message.internetMessageId, &message.inReplyTo, &message.references,
        &message.conversationTopic}) {
    *field = value;
  }
  // Two recipient rows and two attachments that differ in their other fields, so the value passes
  // through more than one branch of the writer.
  message.recipients = {{value, value, value, value, 1}, {value, "EX", value + "@x", "", 2}};
  message.attachments = {{value, value, value, true, value}, {value, "", "", false, value}};
  message.textBody = value;
  message.htmlBody = value;
  return message;
}

// Three rules for a built message: the header block parses to only the header names the writer
// itself emits, neither injected name starts a line of the block, and every CRLF-separated line is
// at most 998 bytes with no stray CR or LF.
void ExpectSoundMessage(const std::string& text) {
  const std::size_t headerEnd = text.find("\r\n\r\n");
  ASSERT_NE(headerEnd, std::string::npos);
  std::set<std::string> names;
  // headerEnd + 2 keeps the CRLF that ends the last header line, so ParseHeaderBlock sees that
  // line complete.
  for (const brantic::HeaderLine& line : brantic::ParseHeaderBlock(text.substr(0, headerEnd + 2))) {
    names.insert(line.name);
  }
  // The names are lower case because ParseHeaderBlock reports them that way, as the writer tests
  // show ("A" becomes "a").
  const std::set<std::string> allowed = {"date",        "from",       "to",
                                         "cc",          "bcc",        "subject",
                                         "message-id",  "in-reply-to", "references",
                                         "thread-topic", "mime-version", "content-type",
                                         "content-transfer-encoding"};
  for (const std::string& name : names) EXPECT_TRUE(allowed.contains(name)) << name;
  const std::string headers = text.substr(0, headerEnd + 2);
  // Searching after a line break catches an injected name at the start of any line, even one the
  // parser folded into another header.
  EXPECT_EQ(headers.find("\nX-Injected"), std::string::npos);
  EXPECT_EQ(headers.find("\nX-Bare"), std::string::npos);
  for (const std::string& line : Lines(text)) {
    // 998 bytes is the RFC 5322 line limit, CRLF not counted.
    EXPECT_LE(line.size(), 998u);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare CR or LF";
  }
}

TEST(EmlHostileInput, FieldsNeverInjectHeadersOrPassTheLineLimit) {
  testsupport::PstLogCapture capture;
  for (const std::string& value : {kInjection, kHugeWord, "x " + kHugeWord + " =?" + kHugeWord + "?=",
                                   kInvalidUtf8, kNul, kInjection + kInvalidUtf8 + kNul}) {
    std::string text;
    std::string error;
    brantic::EmlBuildStats stats;
    // The value is also passed as the options' domain, the part the writer puts after "@" in a
    // synthesized Message-ID, so that path sees it too.
    ASSERT_TRUE(brantic::BuildEml(MessageWithEveryField(value), {false, false, value}, text, stats, error));
    ExpectSoundMessage(text);
  }
}

TEST(EmlHostileInput, StoredHeadersWithBareLineBreaksStayHeaderLines) {
  testsupport::PstLogCapture capture;
  PstMessage message;
  // Stored headers broken by a lone CR and a lone LF, plus a line whose name is a NUL, a line with
  // an empty name and a whitespace-only line.
  message.transportHeaders = "Subject: a\rX-Stored: b\n\tcont\r\n" + kNul + ": v\r\n:\r\n \r\n";
  std::string text;
  std::string error;
  brantic::EmlBuildStats stats;
  // The return value is not checked; only the text that was produced matters here.
  brantic::BuildEml(message, {false, false, "x.invalid"}, text, stats, error);
  for (const std::string& line : Lines(text)) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
  // The LF-and-tab continuation stays a fold of X-Stored, now ended by CRLF, rather than becoming
  // its own line.
  EXPECT_NE(text.find("X-Stored: b\r\n\tcont\r\n"), std::string::npos);
}

TEST(EmlHostileInput, StoredHeadersWithInvalidNamesCannotEndTheHeaderBlock) {
  testsupport::PstLogCapture capture;
  PstMessage message;
  message.transportHeaders = "Subject: s\r\nBad Name: x\r\n: empty\r\n" + kNul +
                             ": nul\r\nCaf\xC3\xA9: x\r\nX-Obsolete \t: kept\r\n\tand folded\r\n";
  std::string text;
  std::string error;
  brantic::EmlBuildStats stats;
  brantic::BuildEml(message, {false, false, "x.invalid"}, text, stats, error);
  // Lines whose names hold a space, are empty, hold a NUL or are not ASCII are dropped.
  // "X-Obsolete \t:" keeps its header with the name trimmed, and the CR and LF of its fold each
  // become a space, giving "kept  \tand folded". The synthesized Message-ID follows at once.
  EXPECT_TRUE(text.starts_with("Subject: s\r\nX-Obsolete: kept  \tand folded\r\nMessage-ID: <nolk-"))
      << text;
  EXPECT_EQ(text.find("Bad Name"), std::string::npos);
  EXPECT_EQ(text.find("empty"), std::string::npos);
  EXPECT_EQ(text.find("Caf"), std::string::npos);
}

TEST(HeaderParserHostileInput, RandomBytesNeverCrash) {
  // A fixed seed makes each run feed the same 3000 inputs.
  testsupport::RandomText random(99);
  const std::vector<std::string> seeds = {"=?utf-8?B?", "=?x-unknown?Q?", "=?cp99999?B?QQ==?=",
                                          "=?iso-2022-jp?B?GyRC?=", "\"", "(", "<", "@", ":", "\\",
                                          "=?utf-16?B?2D3YPQ==?=", ",", ";"};
  for (int round = 0; round < 3000; ++round) {
    std::string value;
    const std::size_t pieces = random.Size(1, 12);
    for (std::size_t i = 0; i < pieces; ++i) {
      // Each input joins 1 to 12 pieces, each half the time a fragment of encoded-word, quoting or
      // address syntax and otherwise a short run of random bytes.
      value += random.Chance(0.5) ? seeds[random.Size(0, seeds.size() - 1)] : random.Bytes(random.Size(0, 12));
    }
    std::uint64_t filetime = 0;
    brantic::ParseAddressList(value);
    brantic::DecodeHeaderText(value);
    brantic::ParseMailDate(value, filetime);
    // Results are ignored; the test passes as long as none of the four parsers crashes on any
    // input.
    brantic::ParseHeaderBlock(value);
  }
  // Long runs of unclosed brackets and a long run of "=" aim at deep nesting and repeated rescans
  // in the parsers.
  brantic::ParseAddressList(std::string(100'000, '('));
  brantic::ParseAddressList(std::string(100'000, '<'));
  brantic::DecodeHeaderText(std::string(50'000, '=') + "?");
}

}  // namespace
