/*
 * Checks the strict parse gate of ParseEml. Each malformed fixture must fail with an error that
 * begins with a fixed text, and well-formed messages must pass with an empty error. ParseError
 * runs every fixture and also checks that the result, the error text and IsLoaded agree.
 * ManyFields and NestedMultiparts build fixtures just above and just below the field-count and
 * nesting bounds.
 */
#include <string>

#include <gtest/gtest.h>

#include "emlconv/eml_loading.h"

namespace {
using namespace quillfen;

// The error starts as "stale", so a parse that succeeds but never clears the string fails the
// first check. The error is returned so callers can compare its start against the rule's text.
std::string ParseError(const std::string& text) {
  MimeMessage message;
  std::string error = "stale";
  const bool parsed = ParseEml(text, message, error);
  EXPECT_EQ(parsed, error.empty()) << error;
  EXPECT_EQ(parsed, message.IsLoaded());
  return error;
}

// The From line adds one field to the count, so ManyFields(1001) holds 1002 fields and
// ManyFields(999) holds 1000. The bound therefore lies between these two sizes.
std::string ManyFields(int count) {
  std::string text = "From: a@b.c\n";
  for (int i = 0; i < count; ++i) text += "Received: hop " + std::to_string(i) + "\n";
  return text + "\nx\n";
}

// Each level opens a part whose Content-Type declares the next boundary, and the innermost part is
// text. No closing delimiters are written. For example, levels=3 gives b0 containing b1 containing
// b2 containing the text part. The tests reject 70 levels and accept 60.
std::string NestedMultiparts(int levels) {
  std::string text = "From: a@b.c\nContent-Type: multipart/mixed; boundary=b0\n\n";
  for (int i = 1; i < levels; ++i) {
    text += "--b" + std::to_string(i - 1) + "\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n";
  }
  return text + "--b" + std::to_string(levels - 1) + "\nContent-Type: text/plain\n\nhi\n";
}

struct GateCase {
  const char* rule;
  std::string text;
  const char* error;  // the start of the error text
};

TEST(StrictnessGate, EachRuleRejectsItsFixture) {
  const GateCase cases[] = {
      {"nesting bound", NestedMultiparts(70), "The message nests too deep or holds too many parts."},
      {"header field bound", ManyFields(1001), "A header block holds too many fields."},
      {"line without a valid name", "From: a@b.c\njunk line\nSubject: s\n\nx\n", "Header line without a valid name: junk line"},
      {"empty header name", "From: a@b.c\n: value\n\nx\n", "Header line without a name."},
      {"raw 8-bit header", "From: a@b.c\nSubject: caf\xE9\n\nx\n", "Unencoded 8-bit text in the Subject header."},
      {"multipart without boundary", "From: a@b.c\nContent-Type: multipart/mixed\n\n--x\n\nhi\n--x--\n",
       "Multipart without a boundary."},
      {"invalid content type", "From: a@b.c\nContent-Type: text/\n\nx\n", "Invalid content type: text/"},
      {"invalid parameter", "From: a@b.c\nContent-Type: text/plain; charset\n\nx\n", "Invalid header parameter: charset"},
      {"invalid address list", "From: a@b.c\nTo: \"unterminated\n\nx\n", "Invalid address list: \"unterminated"},
      {"no From", "Subject: s\n\nx\n", "No author mailbox in From."},
      {"From without an address", "From: Ann\n\nx\n", "No author mailbox in From."},
      {"From that is only a group", "From: team:;\n\nx\n", "No author mailbox in From."},
      {"unparseable Date", "From: a@b.c\nDate: yesterday-ish\n\nx\n", "The Date header does not parse."},
      {"Message-ID without brackets", "From: a@b.c\nMessage-ID: id@host\n\nx\n", "Malformed message id in Message-ID."},
      {"bad References", "From: a@b.c\nReferences: <a@b> junk\n\nx\n", "Malformed message id in References."},
      {"bad Content-ID in a part",
       "From: a@b.c\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-ID: nobrackets\n\nx\n--b--\n",
       "Malformed message id in Content-ID: nobrackets"},
  };
  // ParseError runs a second time only to print the actual error when the prefix check fails.
  for (const GateCase& c : cases) EXPECT_TRUE(ParseError(c.text).starts_with(c.error)) << c.rule << ": " << ParseError(c.text);
}

TEST(StrictnessGate, WellFormedMessagesPass) {
  EXPECT_EQ(ParseError("From: Ann <ann@x.org>\r\nDate: Tue, 1 Apr 2025 10:00:00 +0200\r\nMessage-ID: <a@b>\r\n"
                       "Subject: =?utf-8?q?caf=C3=A9?=\r\n\r\nbody\r\n"),
            "");
  // Sixty levels and 999 added fields stay under the bounds that reject 70 levels and 1001 fields.
  EXPECT_EQ(ParseError(NestedMultiparts(60)), "");
  EXPECT_EQ(ParseError(ManyFields(999)), "");
  EXPECT_EQ(ParseError("From: a@b.c\nSubject: caf\xC3\xA9\n\nx\n"), "");  // raw UTF-8 header text is accepted
  EXPECT_EQ(ParseError("From: a@b.c\nSubject: s\nSubject: again\n\nx\n"), "");  // duplicated headers are tolerated
}

}  // namespace
