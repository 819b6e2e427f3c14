// The readable text of a page.
#include <string>

#include <gtest/gtest.h>

#include "mail/helpers/readable_text.h"

namespace {

// Pins the text form: a cell with class lbl becomes "Label: " before its value, other cells are
// tab-separated, rows and blocks end lines, whitespace collapses except inside pre, known entities
// decode to UTF-8 while unknown or malformed ones stay, and head, title, style, script and
// comments are dropped.
TEST(ReadableText, LabelsCellsBlocksAndEntities) {
  const std::pair<const char*, const char*> cases[] = {
      {"<table class=\"hdr\"><tr><td class=\"lbl\">From</td><td>Ann &lt;a@x&gt;</td></tr>"
       "<tr><td class=\"lbl\">Subject</td><td>Hi &amp; bye</td></tr></table>",
       "From: Ann <a@x>\nSubject: Hi & bye\n"},
      {"<table><tr><td>a</td><td>b</td></tr><tr><th>c</th><td>d</td></tr></table>", "a\tb\nc\td\n"},
      {"<div>one</div><div>two</div><p>three<br>four</p><ul><li>x</li><li>y</li></ul>", "one\ntwo\nthree\nfour\nx\ny\n"},
      {"<p>a   b\n  c</p>", "a b c\n"},
      {"<pre>keep   this\n  layout</pre>", "keep   this\n  layout\n"},
      {"&#233;&#xE9;&eacute;&nbsp;&unknown; &#xZZ; & x", "\xC3\xA9\xC3\xA9\xC3\xA9\xC2\xA0&unknown; &#xZZ; & x\n"},
      {"<head><title>T</title><style>p{}</style><body><p>the body</p>", "the body\n"},  // unclosed head
      {"<HEAD><TITLE>T</TITLE></HEAD><script>x()</script><!-- note --><b>bold</b> text", "bold text\n"},
      {"", ""},
  };
  // Nonempty output ends in a newline; empty input gives empty output.
  for (const auto& [html, text] : cases) EXPECT_EQ(HtmlToReadableText(html), text) << html;
}

}  // namespace
