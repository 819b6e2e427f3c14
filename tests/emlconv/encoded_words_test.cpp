/*
 * Checks the header word decoders against fixed inputs and their expected UTF-8 results. One
 * shared table of standard and common real-world encoded words feeds both an exact-result test and
 * a comparison with GMime's decoder on the same values. Further tests pin that malformed words
 * stay as written, that DecodeHeaderWords also takes percent-encoded P words and raw 8-bit text,
 * and that a large input of unclosed words comes back unchanged.
 */
#include <gmime/gmime.h>

#include <string>

#include <gtest/gtest.h>

#include "emlconv/encoded_words.h"

namespace {
using namespace quillfen;

// One row of kWordCases: a header value in, the expected UTF-8 text out.
struct WordCase {
  const char* encoded;
  const char* decoded;  // what Python's email package gives for the same header value
};

// RFC 2047 section 8 and common real-world forms.
const WordCase kWordCases[] = {
    {"=?ISO-8859-1?Q?a?=", "a"},
    {"=?ISO-8859-1?Q?a?= b", "a b"},
    {"=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=", "ab"},
    {"=?ISO-8859-1?Q?a?=  =?ISO-8859-1?Q?b?=", "ab"},
    {"=?ISO-8859-1?Q?a?=\r\n    =?ISO-8859-1?Q?b?=", "ab"},
    {"=?ISO-8859-1?Q?a_b?=", "a b"},
    {"=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=", "a b"},
    {"=?US-ASCII?Q?Keith_Moore?= <moore@cs.utk.edu>", "Keith Moore <moore@cs.utk.edu>"},
    {"=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?=", "Keld J\xC3\xB8rn Simonsen"},
    {"=?ISO-8859-1?Q?Andr=E9?= Pirard", "Andr\xC3\xA9 Pirard"},
    {"=?iso-8859-1?q?this=20is=20some=20text?=", "this is some text"},
    {"=?UTF-8?B?4oKs?=", "\xE2\x82\xAC"},
    {"=?utf-8?b?w6k=?= and =?koi8-r?b?8NLJ18XU?=", "\xC3\xA9 and \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
    {"=?utf-8?q?=E2=82?= =?utf-8?q?=AC?=", "\xE2\x82\xAC"},  // one character split over two words
    {"=?windows-1252?Q?=80?=", "\xE2\x82\xAC"},
    {"=?utf-8*en?Q?hi?=", "hi"},  // RFC 2231 language suffix
    {"=?bogus?Q?x?= plain", "x plain"},
};

TEST(EncodedWords, DecodeRfc2047VectorsAsPythonsEmailPackageDoes) {
  for (const WordCase& c : kWordCases) EXPECT_EQ(DecodeEncodedWords(c.encoded), c.decoded) << c.encoded;
}

TEST(EncodedWords, AgreeWithGMimeOnTheSameValues) {
  // GMime must be initialized before any of its calls.
  g_mime_init();
  for (const WordCase& c : kWordCases) {
    if (std::string(c.encoded).find("bogus") != std::string::npos) continue;  // GMime guesses a charset
    // nullptr takes GMime's default parser options; the result is a newly allocated UTF-8 string,
    // released with g_free after the comparison.
    gchar* reference = g_mime_utils_header_decode_text(nullptr, c.encoded);
    EXPECT_EQ(DecodeEncodedWords(c.encoded), reference) << c.encoded;
    g_free(reference);
  }
}

TEST(EncodedWords, BrokenWordsAreKeptAsWritten) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"no words", "no words"},
      {"=?", "=?"},
      {"=?utf-8?Q?open", "=?utf-8?Q?open"},
      {"=?utf-8?X?abc?=", "=?utf-8?X?abc?="},      // unknown encoding letter
      {"=??Q?abc?=", "=??Q?abc?="},                // empty charset
      {"a =?utf-8?B?4oKs?=", "a \xE2\x82\xAC"},
      {"caf\xE9 =?utf-8?q?x?=", "caf\xC3\xA9 x"},  // raw 8-bit text beside a word
  };
  for (const auto& [encoded, decoded] : cases) EXPECT_EQ(DecodeEncodedWords(encoded), decoded) << encoded;
  // Only '=' directly followed by '?' counts: "a=b?" holds both characters but not side by side.
  EXPECT_TRUE(HasEncodedWord("a=?b"));
  EXPECT_FALSE(HasEncodedWord("a=b?"));
}

TEST(HeaderWords, PercentWordsRawTextAndStandardWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"=?utf-8?P?%E2%82%AC_rate?=", "\xE2\x82\xAC rate"},
      {"Re: =?iso-8859-1?p?caf%E9?= ok", "Re: caf\xC3\xA9 ok"},
      {"=?utf-8?P?a?= and =?utf-8?B?4oKs?=", "a and \xE2\x82\xAC"},  // other words beside P words decode too
      {"=?utf-8?Q?caf=C3=A9?=", "caf\xC3\xA9"},
      {"r\xE9sum\xE9", "r\xC3\xA9sum\xC3\xA9"},  // raw 8-bit: Windows-1252
      {"", ""},
  };
  for (const auto& [value, decoded] : cases) EXPECT_EQ(DecodeHeaderWords(value), decoded) << value;
  // For input with only standard words, both decoders must give the same text.
  EXPECT_EQ(DecodeHeaderWords("=?utf-8?q?x?= y"), DecodeEncodedWords("=?utf-8?q?x?= y"));
}

TEST(EncodedWords, UnclosedWordsStayLinear) {
  std::string text;
  // 200000 copies of a word opener with no "?=" anywhere, 1.4 MB in all; a decoder that searched
  // to the end for a close at every opener would make about 200000 full scans here. Nothing
  // decodes, so the output equals the input.
  for (int i = 0; i < 200000; ++i) text += "=?a?q?x";
  EXPECT_EQ(DecodeEncodedWords(text), text);
  EXPECT_EQ(DecodeHeaderWords(text), text);
}

}  // namespace
