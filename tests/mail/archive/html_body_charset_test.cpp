/*
 * Checks that HtmlBodyAsUtf8 turns an HTML body and a stored code page into UTF-8 text that
 * declares utf-8. The cases settle the source charset: a declaration in the markup beats the
 * stored code page, and the stored code page serves when nothing is declared. Bytes that are not
 * well-formed UTF-8 are read as Windows-1252, even when the stored code page claims UTF-8. They
 * also settle where a missing declaration goes: after the head tag, after html, or after a
 * doctype, and nowhere in a fragment.
 */
#include "mail/archive/html_body_charset.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(HtmlBodyAsUtf8, ConvertsFromTheDeclaredOrStoredCharsetAndDeclaresUtf8) {
  // A codePage of 0 means nothing is stored; the case names show 65001 standing for a stored UTF-8
  // code page.
  const struct {
    const char* what;
    std::string html;
    unsigned codePage;
    std::string utf8;
  } cases[] = {
      {"meta charset", "<html><head><meta charset=\"iso-8859-1\"></head><body>Andr\xe9</body></html>", 0,
       "<html><head><meta charset=\"utf-8\"></head><body>Andr\xc3\xa9</body></html>"},
      {"http-equiv, any case, beats the stored code page",
       "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=Windows-1251\"></HEAD>\xcf</HTML>",
       1252, "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=utf-8\"></HEAD>\xd0\x9f</HTML>"},
      {"stored code page without a declaration", "<html><head><title>x</title></head><body>\xe9</body></html>", 28591,
       "<html><head><meta charset=\"utf-8\"><title>x</title></head><body>\xc3\xa9</body></html>"},
      {"well-formed UTF-8 without anything", "<html><body>\xc3\xa9</body></html>", 0,
       "<html><meta charset=\"utf-8\"><body>\xc3\xa9</body></html>"},
      {"bytes that are not UTF-8 read as Windows-1252", "<p>\x80 \xe9</p>", 0, "<p>\xe2\x82\xac \xc3\xa9</p>"},
      {"known UTF-8 keeps its bytes, its declaration is corrected",
       "<html><head><meta charset='iso-8859-1'></head>caf\xc3\xa9</html>", 65001,
       "<html><head><meta charset='utf-8'></head>caf\xc3\xa9</html>"},
      {"unknown declared charset", "<meta charset=x-unknown><p>\xc3\xa9</p>", 0, "<meta charset=utf-8><p>\xc3\xa9</p>"},
      {"a stored UTF-8 code page that the bytes are not: the declaration",
       "<html><head><meta charset=\"iso-8859-1\"></head><body>Caf\xe9</body></html>", 65001,
       "<html><head><meta charset=\"utf-8\"></head><body>Caf\xc3\xa9</body></html>"},
      {"a stored UTF-8 code page that the bytes are not, nothing declared", "<p>Caf\xe9</p>", 65001,
       "<p>Caf\xc3\xa9</p>"},
      {"a doctype without html or head tags gets the declaration after it",
       "<!DOCTYPE html>\r\n<body>\xe9</body>", 28591, "<!DOCTYPE html><meta charset=\"utf-8\">\r\n<body>\xc3\xa9</body>"},
      {"a fragment gets no declaration", "<p>plain</p>", 0, "<p>plain</p>"},
      {"<header> is no head tag", "<header>x</header>", 0, "<header>x</header>"},
  };
  // The twelve cases share one loop, so each failure prints its what label to say which rule
  // broke.
  for (const auto& c : cases) EXPECT_EQ(HtmlBodyAsUtf8(c.html, c.codePage), c.utf8) << c.what;
}

}  // namespace
