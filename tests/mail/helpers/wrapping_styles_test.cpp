// Text kept on one line by a page's styles is let wrap, in its styles and by the sheet put in
// front of it; the page's text is never changed.
#include "mail/helpers/wrapping_styles.h"

#include <gtest/gtest.h>

namespace {

TEST(AllowWrapping, StylesThatKeepTextOnOneLineWrap) {
  const std::string sheet(kWrappingSheet);
  const struct {
    std::string html;
    std::string wrapped;  // empty: nothing to change
  } cases[] = {
      {"<p>text</p><td>cell</td>", ""},
      // Values in start tags and style elements, whatever their case and blanks.
      {"<div style=\"color:red; White-Space : NOWRAP !important\">x</div>",
       "<div style=\"color:red; White-Space : normal !important\">x</div>"},
      {"<span style='white-space:pre'>x</span>", "<span style='white-space:pre-wrap'>x</span>"},
      {"<STYLE>td{white-space:nowrap}.c{white-space:\tpre;}</STYLE>x",
       "<STYLE>td{white-space:normal}.c{white-space:\tpre-wrap;}</STYLE>x"},
      // Values that wrap already, and other properties, stay.
      {"<p style=\"white-space:pre-wrap;white-space:pre-line;white-space:nowrapped;x-white-space:pre\">", ""},
      // Only style attributes are styles: a title's text and other attributes stay as written.
      {"<p title=\"white-space:nowrap\" data-x='white-space:pre' style=\"white-space:nowrap\">",
       "<p title=\"white-space:nowrap\" data-x='white-space:pre' style=\"white-space:normal\">"},
      {"<img alt=\"white-space: pre\" src=x title=white-space:nowrap>", ""},
      // Text, comments and elements whose text is not markup are left alone.
      {"<p>white-space:nowrap</p><!-- <p style=\"white-space:nowrap\"> -->", ""},
      {"<script>s='white-space:pre'</script><textarea>white-space:nowrap</textarea>", ""},
      {"<title>white-space:pre</title><p style=\"white-space:pre\">",
       "<title>white-space:pre</title><p style=\"white-space:pre-wrap\">"},
      // Elements that the sheet is for get it in front of the page, after its doctype.
      {"<pre>a  b</pre>", sheet + "<pre>a  b</pre>"},
      {"\xEF\xBB\xBF <!DOCTYPE html>\n<!-- saved --><html><body><nobr>x</nobr>",
       "\xEF\xBB\xBF <!DOCTYPE html>\n<!-- saved -->" + sheet + "<html><body><nobr>x</nobr>"},
      {"<table><tr><TH NoWrap>x</TH><td>y", sheet + "<table><tr><TH NoWrap>x</TH><td>y"},
      {"<xmp><pre></xmp>", sheet + "<xmp><pre></xmp>"},
      {"<listing>x</listing>", sheet + "<listing>x</listing>"},
      {"<p>x<pre", ""},
      // After plaintext everything is text.
      {"<plaintext><p style=\"white-space:pre\">", sheet + "<plaintext><p style=\"white-space:pre\">"},
      {"<prefix>x</prefix><tdx nowrap>", ""},
  };
  for (const auto& c : cases) {
    std::string wrapped = "untouched";
    EXPECT_EQ(AllowWrapping(c.html, wrapped), !c.wrapped.empty()) << c.html;
    EXPECT_EQ(wrapped, c.wrapped.empty() ? "untouched" : c.wrapped) << c.html;
  }
}

}  // namespace
