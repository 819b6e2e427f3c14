// The HTML and text encapsulated in RTF, recovered exactly, and other RTF as plain text.
#include <gtest/gtest.h>

#include "mail/rtf/rtf_deencapsulator.h"
#include "mail/rtf/rtf_plain_text.h"

namespace {

using brantic::RtfEncapsulation;

// One encapsulated document: its label, its RTF source, the expected encapsulation kind and the
// exact recovered output.
struct EncapsulatedCase {
  const char* name;
  const char* rtf;
  RtfEncapsulation kind;
  const char* expected;
};

TEST(RtfDeencapsulator, RecoversTheEncapsulatedContentExactly) {
  const EncapsulatedCase cases[] = {
      {"tags, text and suppressed RTF",
       "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl\\red0\\green0\\blue0;}"
       "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <body>}\\htmlrtf {\\b Hello}\\htmlrtf0 "
       "{\\*\\htmltag64 <b>}world{\\*\\htmltag72 </b>}\\htmlrtf \\par\\htmlrtf0 {\\*\\htmltag0 \\par }"
       "{\\*\\mhtmltag84 <img src=\"rewritten\">}{\\*\\htmltag84 <img src=\"cid:a\">}{\\*\\htmltag41 </body>}}",
       RtfEncapsulation::kHtml, "<html><body><b>world</b>\r\n<img src=\"cid:a\"></body>"},
      {"escapes, tabs and the document code page",
       "{\\rtf1\\ansi\\ansicpg1251\\fromhtml1 {\\*\\htmltag <p title=\"\\{x\\}\\\\\">}\\'cf\\'f0\\'e8\\tab!"
       "{\\*\\htmltag </p>}}",
       RtfEncapsulation::kHtml, "<p title=\"{x}\\\">\xd0\x9f\xd1\x80\xd0\xb8\t!</p>"},
      {"Unicode with one and two fallback characters, and a surrogate pair",
       "{\\rtf1\\ansi\\fromhtml1 \\uc1\\u20013?{\\uc2\\u25991\\'3f\\'3fx}\\u-10179?\\u-8704?}", RtfEncapsulation::kHtml,
       "\xe4\xb8\xad\xe6\x96\x87x\xf0\x9f\x98\x80"},
      {"double-byte text of a font's character set",
       "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 {\\fonttbl{\\f1\\fnil\\fcharset134 SimSun;}}"
       "{\\f1 \\'d6\\'d0\\'ce\\'c4}{\\*\\htmltag <br>}}",
       RtfEncapsulation::kHtml, "\xe4\xb8\xad\xe6\x96\x87<br>"},
      {"plain text", "{\\rtf1\\ansi\\fromtext \\fbidis\\deff0{\\fonttbl{\\f0 Courier;}}\\htmlrtf {\\b\\htmlrtf0 line one"
                     "\\par}\\htmlrtf0 caf\\'e9\\tab end\\par}",
       RtfEncapsulation::kText, "line one\r\ncaf\xc3\xa9\tend\r\n"},
  };
  for (const EncapsulatedCase& test : cases) {
    RtfEncapsulation kind = RtfEncapsulation::kNone;
    EXPECT_EQ(brantic::DeencapsulateRtf(test.rtf, kind), test.expected) << test.name;
    EXPECT_EQ(kind, test.kind) << test.name;
  }
}

TEST(RtfDeencapsulator, OnlyTheHeaderDeclaresEncapsulation) {
  for (const char* rtf : {"{\\rtf1\\ansi hello \\fromhtml1}", "{\\rtf1{\\fonttbl}\\fromtext}", "{\\rtf1\\fromhtml2 x}",
                          "\\fromhtml1", "", "{\\pard\\fromhtml1}"}) {
    // kind starts as kHtml so that each case shows it is reset to kNone. The flag counts only
    // right after the opening {\rtf, before any text or group, and \fromhtml2 is refused.
    RtfEncapsulation kind = RtfEncapsulation::kHtml;
    EXPECT_EQ(brantic::DeencapsulateRtf(rtf, kind), std::nullopt) << rtf;
    EXPECT_EQ(kind, RtfEncapsulation::kNone) << rtf;
  }
}

TEST(RtfPlainText, KeepsTheTextOfTheDocumentOnly) {
  const char* rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\stylesheet{\\s0 Normal;}}{\\info{\\author Someone}}{\\*\\generator Writer;}\\pard "
      "Dear {\\b Ana\\rquote s} team,\\par\r\nPrices: 5\\'80\\tab{\\*\\unknown hidden}ok\\line "
      "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt site}}\\par"
      "\\trowd a\\cell b\\cell\\row {\\pict\\wmetafile8 0102}\\emdash\\~end\\par\\par }";
  // Font, colour and style tables, info, \* groups, field instructions and pictures are dropped,
  // while \fldrslt text is kept. \cell becomes a tab, and \line, \par and \row end lines. Raw CR
  // and LF in the source add nothing, and trailing line ends are trimmed.
  EXPECT_EQ(brantic::RtfToPlainText(rtf),
            "Dear Ana\xe2\x80\x99s team,\r\nPrices: 5\xe2\x82\xac\tok\r\nsite\r\na\tb\t\r\n\xe2\x80\x94\xc2\xa0" "end");
}

TEST(RtfText, EndsAtTheDocumentsClosingBrace) {
  using namespace std::string_literals;
  // Reading stops at the brace that closes the outer group, so trailing nulls, text or groups are
  // dropped.
  EXPECT_EQ(brantic::RtfToPlainText("{\\rtf1 a{\\b b}}\0\0"s), "ab");
  EXPECT_EQ(brantic::RtfToPlainText("{\\rtf1 a}tail{more}"), "a");
  RtfEncapsulation kind = RtfEncapsulation::kNone;
  EXPECT_EQ(brantic::DeencapsulateRtf("{\\rtf1\\fromhtml1 {\\*\\htmltag <p>}x}\0"s, kind), "<p>x");
  EXPECT_EQ(brantic::DeencapsulateRtf("{\\rtf1\\fromtext x\\par}\r\n\0"s, kind), "x\r\n");
}

TEST(RtfPlainText, SurvivesMalformedDocuments) {
  const std::string deep = std::string(100000, '{') + "deep" + std::string(100000, '}');
  const struct {
    std::string rtf;
    std::string expected;
  } cases[] = {
      {"{\\rtf1 unclosed {group", "unclosed group"},
      {"}}}{\\rtf1 a}}}", "a"},
      {deep, "deep"},
      {"{\\rtf1 a\\bin99999999 hidden", "a"},
      {"{\\rtf1 x\\'4", "x4"},
      {"{\\rtf1 \\uc99999\\u65 abc d}", "A"},
      {"{\\rtf1 \\u-99999999999 z}", " z"},
      {"{\\rtf1 \\\\", "\\"},
  };
  for (const auto& test : cases) EXPECT_EQ(brantic::RtfToPlainText(test.rtf), test.expected) << test.rtf.substr(0, 40);
}

}  // namespace
