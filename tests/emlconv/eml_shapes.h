// Messages of shapes that mail programs read well and that once lost a body, showed raw
// MIME or gave invalid UTF-8, with what each must show; read and converted by the tests.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emlconv/transfer_decoders.h"

namespace emlconvtest {

// One message case shared by the library-road and tolerant-reader tests: the raw text and what
// each reader must give for it. Members are filled by aggregate initialization in declaration
// order, so every entry in EmlShapes lists them as label, text, subject, to, body, shown,
// attachments.
struct EmlShape {
  // Label only; the tests add it to each failure message, with " (clean)" or " (repaired)"
  // appended on the library road.
  const char* what;
  // The whole message, headers and body; it may hold bare CR, LF-only line ends and NUL bytes, so
  // it is a std::string rather than a C string.
  std::string text;
  std::string subject;
  // Compared exactly with the library road's To, which it gives normalized (a bare address gains
  // angle brackets); the tolerant test drops any shown entry equal to this, since that reader
  // writes To unchanged.
  std::string to;
  // Checked with ExpectInOrder against the chosen body followed by the extra text parts, so
  // entries are substrings, not whole bodies.
  std::vector<std::string> body;         // in the text bodies read, in order
  // Only the tolerant page test reads this list.
  std::vector<std::string> shown;        // in the page's text, in order
  // Each name must end with the entry at the same position, and the counts must be equal.
  std::vector<std::string> attachments;  // the ends of the letter's attachment names
};

// Builds the case list anew on each call.
inline std::vector<EmlShape> EmlShapes() {
  // A complete multipart letter with a text part and a PDF attachment, embedded base64-encoded in
  // one wrapper shape: the wrapper must list the inner letter as an .eml attachment while its page
  // shows the inner subject, text and attachment name.
  const std::string inner =
      "From: Inner <inner@a.test>\r\nSubject: inner letter\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"in\"\r\n\r\n--in\r\nContent-Type: text/plain\r\n\r\ninner text\r\n"
      "--in\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"inner.pdf\"\r\n\r\n"
      "%PDF\r\n--in--\r\n";
  // The two entries built with std::string(literal, count) hold NUL bytes; without the count the
  // string would stop at the first NUL, and the count must equal the literal's length without its
  // terminator whenever the literal changes.
  return {
      {"subject fold ending on a line of one blank, more fields after it",
       "From: Ann <ann@a.test>\r\nTo: bob@b.test\r\nSubject: =?UTF-8?B?SGVsbG8g?=\r\n =?UTF-8?B?V29ybGQ=?=\r\n \r\n"
       "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"alt\"\r\nX-Mailer: test\r\n\r\n"
       "--alt\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nplain fold body\r\n"
       "--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>html fold body</p>\r\n--alt--\r\n",
       "Hello World", "<bob@b.test>", {"html fold body"}, {"Hello World", "html fold body"}, {}},
      {"boundary folded inside its quotes",
       "From: a@a.test\r\nSubject: digest\r\nMIME-Version: 1.0\r\n"
       "Content-Type: multipart/digest; boundary=\"simple\r\n boundary\"\r\n\r\n"
       "--simple boundary\r\n\r\nFrom: m1@a.test\r\nSubject: first member\r\n\r\nmember one text\r\n"
       "--simple boundary\r\n\r\nFrom: m2@a.test\r\nSubject: second member\r\n\r\nmember two text\r\n"
       "--simple boundary--\r\n",
       "digest", "", {}, {"member one text", "member two text"}, {"first member.eml", "second member.eml"}},
      {"message/rfc822 body in base64",
       "From: outer@a.test\r\nSubject: wrapper\r\nMIME-Version: 1.0\r\nContent-Type: message/rfc822\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\n" + quillfen::Base64Encode(inner) + "\r\n",
       "wrapper", "", {}, {"inner letter", "inner text", "inner.pdf"}, {"inner letter.eml"}},
      {"message/rfc822 body in quoted-printable, LF line ends",
       "From: outer@a.test\nSubject: qp wrapper\nContent-Type: message/rfc822\nContent-Transfer-Encoding:\n"
       " quoted-printable\n\nFrom: inner@a.test\nSubject: qp inner\n\nd=C3=A9j=C3=A0 vu\n",
       "qp wrapper", "", {}, {"qp inner", "d\xC3\xA9j\xC3\xA0 vu"}, {"qp inner.eml"}},
      {"two Content-Type fields at the top",
       "From: a@a.test\r\nSubject: two types\r\nMIME-Version: 1.0\r\n"
       "Content-Type: multipart/alternative; boundary=\"b1\"\r\nContent-Type: text/plain\r\n\r\n"
       "--b1\r\nContent-Type: text/plain\r\n\r\nplain two\r\n--b1\r\nContent-Type: text/html\r\n\r\n<p>html two</p>\r\n"
       "--b1--\r\n",
       "two types", "", {"html two"}, {"html two"}, {}},
      {"two Content-Type fields in a related part",
       "From: a@a.test\r\nSubject: two related\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
       "--m\r\nContent-Type: multipart/related; boundary=\"r\"\r\nContent-Type: text/html\r\n\r\n"
       "--r\r\nContent-Type: text/html\r\n\r\n<p>related body</p>\r\n"
       "--r\r\nContent-Type: image/png\r\nContent-ID: <i@a.test>\r\nContent-Transfer-Encoding: base64\r\n\r\n"
       "iVBORw0KGgo=\r\n--r--\r\n--m--\r\n",
       "two related", "", {"related body"}, {"related body"}, {}},
      {"encoded file name with a byte its charset does not take",
       "From: a@a.test\r\nSubject: name\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
       "--m\r\nContent-Type: text/plain\r\n\r\nthe body\r\n"
       "--m\r\nContent-Type: application/octet-stream; name*=iso-2022-jp'ja'%1B%24B%8A%24%1B%28B.txt\r\n"
       "Content-Disposition: attachment; filename*=iso-2022-jp'ja'%1B%24B%8A%24%1B%28B.txt\r\n\r\nx\r\n--m--\r\n",
       "name", "", {"the body"}, {"the body", ".txt"}, {".txt"}},
      {"several inline text parts in a mixed",
       "From: a@a.test\r\nSubject: inline parts\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
       "--m\r\nContent-Type: text/html\r\n\r\n<p>part one</p>\r\n--m\r\nContent-Type: text/html\r\n\r\n<p>part two</p>\r\n"
       "--m\r\nContent-Type: text/plain\r\n\r\npart three\r\n--m--\r\n",
       "inline parts", "", {"part one", "part two", "part three"}, {"part one", "part two", "part three"}, {}},
      {"group, lone CR and NUL",
       std::string("From: a@a.test\r\nTo: A Group:Chris <c@a.test>,joe@where.test;\r\nSubject: group\r\n\r\n"
                   "we have\ra lot\0 of NULs\r\n", 104),
       "group", "A Group: Chris <c@a.test>, <joe@where.test>;", {"we have"},
       {"A Group: Chris <c@a.test>, <joe@where.test>;", "we have\na lot of NULs"}, {}},
      {"NUL bytes in an HTML body",
       std::string("From: a@a.test\r\nSubject: nul html\r\nContent-Type: text/html\r\n\r\n<p>html\0 with\0 NULs</p>\r\n", 87),
       "nul html", "", {"html with NULs"}, {"html with NULs"}, {}},
      {"plain note, HTML part and plain footer in a mixed",
       "From: a@a.test\r\nSubject: note\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
       "--m\r\nContent-Type: text/plain\r\n\r\nthe note\r\n"
       "--m\r\nContent-Type: multipart/alternative; boundary=\"a\"\r\n\r\n"
       "--a\r\nContent-Type: text/plain\r\n\r\nthe plain alternative\r\n"
       "--a\r\nContent-Type: text/html\r\n\r\n<p>the html part</p>\r\n--a--\r\n"
       "--m\r\nContent-Type: text/plain\r\n\r\nthe footer\r\n--m--\r\n",
       "note", "", {"the note", "the html part", "the footer"}, {"the note", "the html part", "the footer"}, {}},
  };
}

// Each text found in haystack, each after the one before.
inline void ExpectInOrder(const std::string& haystack, const std::vector<std::string>& texts, const std::string& where) {
  // Search start; after each match it moves past the matched text, so two equal entries need two
  // occurrences: {"a", "a"} in "a b a" matches at 0, then searches from 1 and matches at 4.
  std::size_t at = 0;
  for (const std::string& text : texts) {
    const std::size_t found = haystack.find(text, at);
    // Non-fatal, so every text is checked and reported in one run.
    EXPECT_NE(found, std::string::npos) << where << ": \"" << text << "\" missing or out of order in\n" << haystack;
    // A missing text leaves the start where it was, so the texts after it are still searched from
    // the last match instead of all failing.
    if (found != std::string::npos) at = found + text.size();
  }
}

// The message with a malformed Message-ID as its second line, which only the repair road
// reads (it drops the field).
inline std::string OnRepairRoad(const std::string& text) {
  // Inserts the field after the first newline; the inserted line always ends in CRLF, even in an
  // LF-only message. With no newline at all, npos + 1 wraps to 0 and the field goes before the
  // whole text.
  return text.substr(0, text.find('\n') + 1) + "Message-ID: not-an-id\r\n" + text.substr(text.find('\n') + 1);
}

}  // namespace emlconvtest
