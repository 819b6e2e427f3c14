// A page whose fixed widths are wider than the PDF's page has them all scaled down, so that
// its widest becomes a page's width; a page that fits, and everything but those widths, stays.
#include "mail/helpers/wide_layouts.h"

#include <gtest/gtest.h>

#include "mail/helpers/print_media.h"

namespace {

TEST(FitWideLayout, WideLayoutsAreScaledToThePage) {
  const struct {
    std::string html;
    std::string fitted;  // empty: the page fits as it is
  } cases[] = {
      // Pages that fit.
      {"<table width=\"1500\"><tr><td width=\"600\">x</td></tr></table>", ""},
      {"<table width=\"100%\"><tr><td width=\"5000\">cells give way to their table</td></tr></table>", ""},
      {"<table><col width=\"4000\"><tr><th style=\"width:4000px;min-width:4000px\">x</th></tr></table>", ""},
      {"<div style=\"max-width:4000px;width:50em\">relative</div><img width=\"2000\" style=\"width:100%\">", ""},
      {"<img width=\"2000\" height=\"500\" style=\"max-width:100%;height:auto\">", ""},
      {"<div style=\"width:4000px;max-width:1200px\">capped</div>", ""},
      {"<div width=\"3000\" title=\"width:3000px\">not a width</div><p style=\"border-width:3000px\">", ""},
      {"<style>@media (min-width: 3000px) { p { color: red } }</style>", ""},
      {"<p>width:3000px</p><!-- <table width=\"3000\"> --><script>s='<table width=\"3000\">'</script>", ""},
      // A wide table and its cells, by the widest (2400 px to 900 px: 3/8).
      {"<TABLE WIDTH=2400 title=\"width:2400px\"><tr><td width=\"600\">a</td><td width='600px'>b</td></tr></TABLE>",
       "<TABLE WIDTH=900 title=\"width:2400px\"><tr><td width=\"225\">a</td><td width='225px'>b</td></tr></TABLE>"},
      // Style attributes and style elements, in absolute units, rewritten in px; others stay.
      {"<div style=\"color:red; Width : 2000PX !important;margin:0 10px\">x</div>",
       "<div style=\"color:red; Width : 900px !important;margin:0 10px\">x</div>"},
      {"<style>.wide{min-width:18in}.narrow{max-width:3in;width:50%}@media (max-width:600px){.wide{width:1728px}}</style>",
       "<style>.wide{min-width:900px}.narrow{max-width:150px;width:50%}@media (max-width:600px){.wide{width:900px}}"
       "</style>"},
      {"<div style=\"width:1200pt\"><table width=\"800\">", "<div style=\"width:900px\"><table width=\"450\">"},
      // Images keep their shape; nested tables keep their proportions.
      {"<p><img src=\"a.png\" width=\"2000\" height=\"500\" style=\"height:1000px\" alt=\"width=2000\"></p>",
       "<p><img src=\"a.png\" width=\"900\" height=\"225\" style=\"height:450px\" alt=\"width=2000\"></p>"},
      {"<table width=\"3000\"><tr><td width=\"1500\"><table width=\"1500\"><tr><td width=\"1\">",
       "<table width=\"900\"><tr><td width=\"450\"><table width=\"450\"><tr><td width=\"1\">"},
      // Widths that do not apply on paper do not count: media for the screen or a wide window,
      // a rule or an element that is not displayed, and what lies inside such an element.
      {"<style>@media screen and (min-width:1700px){.wide{width:1700px}}@media not print{p{width:3000px}}"
       ".mobile{display:none;width:2000px}@media print{@media (min-width:2000px){td{min-width:2000px}}}</style>"
       "<table width=\"600\"><tr><td>news</td></tr></table>",
       ""},
      {"<div style=\"DISPLAY : none\"><table width=\"2000\"><tr><td><div><div style=\"width:1800px\"></div></div>"
       "</td></tr></table></div><img width=\"1600\" style=\"display:none\"><table width=\"600\">",
       ""},
      // Those that do still count, and the others are scaled with them.
      {"<style>@media print,screen and (max-width:600px){.wide{width:2000px}}.mobile{display:none;width:3000px}</style>"
       "<div style=\"display:none\"><table width=\"1800\"></table></div><table width=\"1800\">",
       "<style>@media print,screen and (max-width:600px){.wide{width:900px}}.mobile{display:none;width:1350px}</style>"
       "<div style=\"display:none\"><table width=\"810\"></table></div><table width=\"810\">"},
      // A rule's heights beside a scaled width, and the heights of boxes that are not pictures,
      // become min-heights so that a narrowed box grows to show its text; other heights stay.
      {"<style>.hero{width:1800px;height:600px}.btn{width:1800px; Height : 20px;overflow:hidden}.bar{height:30px}"
       "</style><img class=\"hero\" src=\"a.png\"><a class=\"btn\" style=\"display:block\">Shop</a>"
       "<div style=\"width:1800px;height:40px;overflow:hidden;line-height:20px\">x</div><p style=\"height:50px\">",
       "<style>.hero{width:900px;min-height:300px}.btn{width:900px; min-Height : 10px;overflow:hidden}.bar{height:30px}"
       "</style><img class=\"hero\" src=\"a.png\"><a class=\"btn\" style=\"display:block\">Shop</a>"
       "<div style=\"width:900px;min-height:20px;overflow:hidden;line-height:20px\">x</div><p style=\"height:50px\">"},
      // Percentages and relative units are not scaled; a page cut short still is.
      {"<table width=\"100%\" style=\"width:90%;min-width:30em\"><tr><td><hr width=\"1800\"",
       "<table width=\"100%\" style=\"width:90%;min-width:30em\"><tr><td><hr width=\"900\""},
  };
  for (const auto& c : cases) {
    std::string fitted = "untouched";
    EXPECT_EQ(FitWideLayout(c.html, fitted), !c.fitted.empty()) << c.html;
    EXPECT_EQ(fitted, c.fitted.empty() ? "untouched" : c.fitted) << c.html;
  }
}

TEST(FitWideLayout, AFittedPageFits) {
  const std::string page = "<table width=\"99999999999999999999\"><tr><td width=\"0.5\" style=\"width:1e9px\">"
                           "<img width=\"3000\" height=\"7\"><div style=\"min-width:.5in\">";
  std::string fitted;
  ASSERT_TRUE(FitWideLayout(page, fitted));
  EXPECT_EQ(fitted, "<table width=\"900\"><tr><td width=\"1\" style=\"width:1e9px\"><img width=\"1\" height=\"1\">"
                    "<div style=\"min-width:1px\">");
  std::string again;
  EXPECT_FALSE(FitWideLayout(fitted, again));
}

TEST(MediaAppliesOnPaper, PrintMediumAtZeroWidth) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},
      {"print", true},
      {" ALL ", true},
      {"screen", false},
      {"screen and (min-width:1700px)", false},
      {"(min-width: 1700px)", false},
      {"(min-width:0)", true},
      {"only screen and (max-width:600px)", false},
      {"(max-width:600px)", true},
      {"print and (min-width:1px)", false},
      {"not print", false},
      {"not screen", true},
      {"screen, print", true},
      {"print and (orientation:landscape)", false},
      {"print and (orientation: portrait) and (color)", true},
      {"(width:800px)", false},
  };
  for (const auto& [queries, applies] : cases) EXPECT_EQ(MediaAppliesOnPaper(queries), applies) << queries;
}

}  // namespace
