// The readable text of a page and the page made unable to reach the network.
#include <string>

#include <gtest/gtest.h>

#include "mail/helpers/readable_text.h"
#include "emlconv/remote_references.h"

namespace {
using namespace quillfen;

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
  for (const auto& [html, text] : cases) EXPECT_EQ(HtmlToReadableText(html), text) << html;
}

TEST(RemoteReferences, UrlsThatNameAnotherHost) {
  const std::pair<const char*, bool> cases[] = {
      {"http://x.example/a.gif", true},   {"HTTPS://x.example/", true},   {"//cdn.example/a.png", true},
      {"ftp://f.example/t.png", true},    {" \thttp://x.example", true},  {"ht\ntp://x.example", true},
      {"&#104;ttp://x.example", true},    {"\\\\host\\share\\a.png", true}, {"file://host/share/a.png", true},
      {"gopher://x.example", true},       {"assets/asset_1.png", false},  {"cid:a@x", false},
      {"data:image/png;base64,AA==", false}, {"file:///tmp/a.png", false}, {"mailto:a@x", false},
      {"#top", false},                    {"a.png", false},
  };
  for (const auto& [url, remote] : cases) EXPECT_EQ(IsRemoteUrl(url), remote) << url;
}

TEST(RemoteReferences, ResourcesCssSrcsetAndRefreshAreReplaced) {
  const std::pair<const char*, const char*> cases[] = {
      {"<img src=\"http://t.example/p.gif\" width=1>", "<img src=\"data:,\" width=1>"},
      {"<IMG SRC=//t.example/p.gif>", "<IMG SRC=\"data:,\">"},
      {"<img src='assets/a.png' alt='a > b'>", "<img src='assets/a.png' alt='a > b'>"},
      {"<a href=\"https://shop.example/\">shop</a>", "<a href=\"https://shop.example/\">shop</a>"},
      {"<link rel=stylesheet href=\"http://c.example/s.css\">", "<link rel=stylesheet href=\"data:,\">"},
      {"<img srcset=\"a.png 1x, https://c.example/b.png 2x\">", "<img srcset=\"\">"},
      {"<table background=\"ftp://f.example/t.png\">", "<table background=\"data:,\">"},
      {"<div style=\"background:url('http://b.example/b.png')\">", "<div style=\"background:url(&quot;data:,&quot;)\">"},
      {"<style>@import \"https://c.example/a.css\"; p{background:URL(//b.example/x)}</style>",
       "<style>@import \"data:,\"; p{background:URL(\"data:,\")}</style>"},
      {"<style>p{background:url(assets/a.png)}</style>", "<style>p{background:url(assets/a.png)}</style>"},
      {"<meta http-equiv=\"Refresh\" content=\"0; url=http://r.example/\"><p>text</p>", "<p>text</p>"},
      {"<!-- <img src=http://t.example/p.gif> --><p>x</p>", "<!-- <img src=http://t.example/p.gif> --><p>x</p>"},
      {"a < b <img src=http://t.example", "a < b <img src=\"data:,\""},
  };
  for (const auto& [html, offline] : cases) EXPECT_EQ(RemoveRemoteReferences(html), offline) << html;
}

}  // namespace
