// Whether a media query list holds when the HTML-to-PDF converter prints a page. It lays the
// page out for the print medium and answers width and height features as if the page were
// 0 px wide and high, so "@media screen" and "(min-width: 1700px)" never hold on paper and
// "(max-width: 600px)" always does.
#pragma once

#include <string_view>

// The query list between "@media" and its block: true when one of its queries holds on paper
// (medium print or all, or none named; min-width and min-height 0, max-width and max-height
// any, width and height 0, portrait). Features not named here count as met.
bool MediaAppliesOnPaper(std::string_view queries);
