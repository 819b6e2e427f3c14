// A page made unable to reach the network: remote references replaced, local ones and
// links the reader follows kept.
#include "mail/helpers/remote_references.h"

#include <gtest/gtest.h>

namespace {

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
  // Every remote reference becomes "data:,". Unquoted values get quoted, quotes inside a style
  // attribute become &quot;, and a srcset is emptied whole when any of its candidates is remote. A
  // refresh meta tag becomes an empty comment, and a tag still open at the end of the text is
  // rewritten too.
  const std::pair<const char*, const char*> cases[] = {
      {"<img src=\"http://t.example/p.gif\" width=1>", "<img src=\"data:,\" width=1>"},
      {"<IMG SRC=//t.example/p.gif>", "<IMG SRC=\"data:,\">"},
      {"<link rel=stylesheet href=\"http://c.example/s.css\">", "<link rel=stylesheet href=\"data:,\">"},
      {"<img srcset=\"a.png 1x, https://c.example/b.png 2x\">", "<img srcset=\"\">"},
      {"<table background=\"ftp://f.example/t.png\">", "<table background=\"data:,\">"},
      {"<div style=\"background:url('http://b.example/b.png')\">", "<div style=\"background:url(&quot;data:,&quot;)\">"},
      {"<style>@import \"https://c.example/a.css\"; p{background:URL(//b.example/x)}</style>",
       "<style>@import \"data:,\"; p{background:URL(\"data:,\")}</style>"},
      {"<meta http-equiv=\"Refresh\" content=\"0; url=http://r.example/\"><p>text</p>", "<!----><p>text</p>"},
      {"<<meta http-equiv=refresh>img src=x>", "<<!---->img src=x>"},
      {"a < b <img src=http://t.example", "a < b <img src=\"data:,\""},
      // A quote inside an unquoted value or a name opens nothing: the tag ends at its '>'.
      {"<img alt=a\"b><img src=http://t.example/p.gif>\"", "<img alt=a\"b><img src=\"data:,\">\""},
      {"<x\"y><img src=//t.example/p.gif>\"", "<x\"y><img src=\"data:,\">\""},
      // A web font listed after local sources, in a style element and in a style attribute.
      {"<style>@font-face{font-family:W;src:local('W'),local(W-Regular),url('https://f.example/w.woff') "
       "format('woff'),url(https://f.example/w.ttf)}</style>",
       "<style>@font-face{font-family:W;src:local('W'),local(W-Regular),url(\"data:,\") "
       "format('woff'),url(\"data:,\")}</style>"},
      {"<p style='font-family:W'>x</p><svg><style>@import url(//c.example/s.css)</style></svg>",
       "<p style='font-family:W'>x</p><svg><style>@import url(\"data:,\")</style></svg>"},
  };
  // RemoveRemoteReferences returns true when it changed the page, and writes the result into its
  // second argument.
  for (const auto& [html, expected] : cases) {
    std::string offline;
    EXPECT_TRUE(RemoveRemoteReferences(html, offline)) << html;
    EXPECT_EQ(offline, expected) << html;
  }
}

// Links the reader follows, URLs in plain text, comments, script and title content, empty src
// values and a meta tag that is not a refresh all stay as they are. With nothing to replace, the
// call returns false.
TEST(RemoteReferences, PagesWithoutRemoteReferencesAreLeftAlone) {
  const char* const pages[] = {
      "<img src=\"assets/a.png\" srcset=\"a.png 1x\"><a href=\"https://shop.example/\">shop</a>",
      "<p>http://x.example/a.png url(http://x.example)</p><!-- <img src=http://t.example/p.gif> -->",
      "<script>i.src='http://t.example/p.gif'</script><title><img src=http://t.example></title>",
      "<img src='assets/a.png' alt='a > b'><style>p{background:url(assets/a.png)}</style>",
      "<img src><img src=\"\"><meta http-equiv=\"content-type\" content=\"text/html\">",
  };
  for (const char* page : pages) {
    // The output is seeded so that any write to it on a false return would show.
    std::string offline = "untouched";
    EXPECT_FALSE(RemoveRemoteReferences(page, offline)) << page;
    EXPECT_EQ(offline, "untouched");
  }
}

}  // namespace
