// Lets a page laid out wider than the PDF's page fit it. The converter shrinks a wide page onto
// its paper only so far and cuts off what lies beyond, so a page whose fixed widths are wider
// than that gets all of them scaled down in the copy of the page that the converter reads;
// pages that fit, and the page itself, are left as they are.
#pragma once

#include <string>
#include <string_view>

// The widest fixed width, in CSS pixels, that the converter still puts on an A4 page whole,
// shrunk (about 1,640 px with nothing beside it; less leaves room for margins and borders).
constexpr double kWidestFittingPixels = 1500;
// The width, in CSS pixels, that a wider page's widest fixed width is scaled to: about a
// page's width unshrunk, so that its text keeps its size and anything not scaled has room.
constexpr double kFittedPixels = 900;

// When the widest fixed width of the page is more than kWidestFittingPixels, the page with
// every fixed width scaled by kFittedPixels over that widest: width attributes (and the height
// attributes of images, which keep their shape), and width, min-width and max-width given in
// absolute units in style attributes and style elements, written in px. A height in absolute
// units beside a scaled width is scaled too: a picture's as it is (it keeps its shape), any
// other's, a rule's among them, as a min-height, so that a narrowed box with a fixed height
// grows to show all of its text. Only widths that make the printed page wider count towards
// the widest: not max-width, nor the widths of table cells and columns, which give way to their
// table, nor a width attribute that a style attribute overrides, nor the widths of an element
// whose style attribute caps it with max-width, nor those of an element that is not displayed
// (display:none in its style attribute, or in one around it) or of a rule that hides its
// elements or whose media do not apply on paper (print_media.h). Percentages, relative units
// and everything but those values are left alone. False, with `fitted` untouched, when the
// page fits.
bool FitWideLayout(std::string_view html, std::string& fitted);
