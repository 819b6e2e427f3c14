#include "mail/helpers/wide_layouts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "mail/helpers/html_markup.h"
#include "mail/helpers/print_media.h"
#include "platform/text.h"

namespace {

// Elements whose width attribute sets their width.
constexpr std::array<std::string_view, 12> kSizedElements = {"table", "td",    "th",     "col",   "colgroup", "img",
                                                             "hr",    "iframe", "embed", "object", "video",   "canvas"};
// Elements without content.
constexpr std::array<std::string_view, 14> kVoidElements = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                                            "input", "link", "meta", "param", "source", "track", "wbr"};
// Elements whose width gives way to their table's.
constexpr std::array<std::string_view, 4> kYieldingElements = {"td", "th", "col", "colgroup"};

struct Unit {
  std::string_view name;
  double pixels;
};
constexpr std::array<Unit, 6> kAbsoluteUnits = {
    {{"px", 1.0}, {"pt", 96.0 / 72.0}, {"pc", 16.0}, {"in", 96.0}, {"cm", 96.0 / 2.54}, {"mm", 96.0 / 25.4}}};

// Lengths beyond this are read as this: nothing is laid out wider, and scaled it stays a number.
constexpr double kLongestPixels = 1e7;

enum class Role { kWidth, kMinWidth, kMaxWidth, kHeight };

// The CSS properties read, longest first so that none is taken for the end of another.
struct Property {
  std::string_view name;
  Role role;
};
constexpr std::array<Property, 4> kProperties = {
    {{"min-width", Role::kMinWidth}, {"max-width", Role::kMaxWidth}, {"height", Role::kHeight}, {"width", Role::kWidth}}};

// A fixed length of the page: where its number (and unit) is written, and its size.
struct Length {
  std::size_t begin = 0;
  std::size_t end = 0;
  double pixels = 0;
  Role role = Role::kWidth;
  bool css = false;            // written with its unit; rewritten in px
  double layoutPixels = 0;     // the width it makes the page, 0 when it makes it no wider
  // A height of a box that is not a picture, rewritten as a min-height from here on (its
  // property's name), so that the narrowed box grows to show all of its text.
  std::size_t minHeightFrom = std::string_view::npos;
};

// Properties a style attribute sets in other than absolute units.
struct RelativeProperties {
  bool width = false;
  bool maxWidth = false;
};

// Reads the number at `at` (digits with a fraction or not) into value; its end, or `at`.
std::size_t ReadNumber(std::string_view text, std::size_t at, std::size_t to, double& value) {
  std::size_t i = at;
  value = 0;
  for (; i < to && platform::IsAsciiDigit(text[i]); ++i) value = std::min(value * 10 + (text[i] - '0'), kLongestPixels);
  if (i < to && text[i] == '.' && i + 1 < to && platform::IsAsciiDigit(text[i + 1])) {
    double scale = 0.1;
    for (++i; i < to && platform::IsAsciiDigit(text[i]); ++i, scale /= 10) value += (text[i] - '0') * scale;
  }
  return i == at || (i == at + 1 && text[at] == '.') ? at : i;
}

// Reads the value of a width or height attribute at [from, to) as a dimension: a number of
// pixels, whatever follows it unless it is a percentage.
bool ReadAttributeLength(std::string_view html, std::size_t from, std::size_t to, Length& length) {
  const std::size_t begin = html_markup::SkipBlanks(html, from, to);
  const std::size_t end = ReadNumber(html, begin, to, length.pixels);
  if (end == begin || length.pixels <= 0 || (end < to && html[end] == '%')) return false;
  length.begin = begin;
  length.end = end;
  return true;
}

// Reads a CSS length in an absolute unit at `at`.
bool ReadCssLength(std::string_view text, std::size_t at, std::size_t to, Length& length) {
  double value = 0;
  const std::size_t number = ReadNumber(text, at, to, value);
  if (number == at || value <= 0) return false;
  for (const Unit& unit : kAbsoluteUnits) {
    const std::size_t end = number + unit.name.size();
    if (end > to || !html_markup::StartsWithIgnoringCase(text, number, unit.name) ||
        (end < to && html_markup::IsCssNameByte(text[end]))) {
      continue;
    }
    length = {at, end, std::min(value * unit.pixels, kLongestPixels), Role::kWidth, true, 0};
    return true;
  }
  return false;
}

// Whether a declaration may start at `at` in a block that starts at `from`: at its start or
// after a ';', blanks aside.
bool StartsDeclaration(std::string_view text, std::size_t at, std::size_t from) {
  std::size_t before = at;
  while (before > from && html_markup::IsBlank(text[before - 1])) --before;
  return before == from || text[before - 1] == ';';
}

// Whether the block [from, to) declares "display: none": its boxes are not laid out.
bool HidesItsElements(std::string_view text, std::size_t from, std::size_t to) {
  constexpr std::string_view kDisplay = "display";
  for (std::size_t at = from; at + kDisplay.size() < to; ++at) {
    if (!html_markup::StartsWithIgnoringCase(text, at, kDisplay) || !StartsDeclaration(text, at, from)) continue;
    std::size_t value = html_markup::SkipBlanks(text, at + kDisplay.size(), to);
    if (value == to || text[value] != ':') continue;
    value = html_markup::SkipBlanks(text, value + 1, to);
    const std::size_t valueEnd = value + 4;
    if (html_markup::StartsWithIgnoringCase(text, value, "none") && valueEnd <= to &&
        (valueEnd == to || !html_markup::IsCssNameByte(text[valueEnd]))) {
      return true;
    }
  }
  return false;
}

// Appends the lengths of the declarations of one block in [from, to): a style attribute's or a
// rule's, noting in `relative` the widths given in other units.
void ReadDeclarations(std::string_view text, std::size_t from, std::size_t to, std::vector<Length>& lengths,
                      RelativeProperties& relative) {
  for (std::size_t at = from; at < to; ++at) {
    for (const Property& property : kProperties) {
      if (!html_markup::StartsWithIgnoringCase(text, at, property.name) || at + property.name.size() > to ||
          !StartsDeclaration(text, at, from)) {
        continue;
      }
      std::size_t value = html_markup::SkipBlanks(text, at + property.name.size(), to);
      if (value == to || text[value] != ':') break;
      value = html_markup::SkipBlanks(text, value + 1, to);
      Length length;
      if (ReadCssLength(text, value, to, length)) {
        length.role = property.role;
        if (property.role == Role::kHeight) length.minHeightFrom = at;
        lengths.push_back(length);
        at = length.end - 1;
      } else {
        relative.width = relative.width || property.role == Role::kWidth;
        relative.maxWidth = relative.maxWidth || property.role == Role::kMaxWidth;
      }
      break;
    }
  }
}

// The widths the lengths of one element make its page, its style attribute's `relative`
// widths given: a width attribute gives way to a style width, a width to max-width, and the
// widths of table cells and columns to their table's.
void SetLayoutWidths(std::span<Length> lengths, const RelativeProperties& relative, bool yielding) {
  double maxWidth = kLongestPixels;
  bool styledWidth = relative.width;
  for (const Length& length : lengths) {
    if (length.css && length.role == Role::kMaxWidth) maxWidth = std::min(maxWidth, length.pixels);
    styledWidth = styledWidth || (length.css && length.role == Role::kWidth);
  }
  if (yielding) return;
  for (Length& length : lengths) {
    const bool overridden = relative.maxWidth || (!length.css && styledWidth);
    if (length.role == Role::kMinWidth) length.layoutPixels = length.pixels;
    if (length.role == Role::kWidth && !overridden) length.layoutPixels = std::min(length.pixels, maxWidth);
  }
}

// Settles the heights of one block, lengths[first] on: a picture's are scaled with the page's
// widths, so that it keeps its shape. Any other box's are kept only when the block has a width
// to scale, and become min-heights, so that the narrowed box grows to show all of its text
// (a picture sized by a rule grows from its scaled width to its own shape).
void SettleHeights(std::vector<Length>& lengths, std::size_t first, bool picture) {
  const auto block = lengths.begin() + static_cast<std::ptrdiff_t>(first);
  if (picture) {
    for (auto length = block; length != lengths.end(); ++length) length->minHeightFrom = std::string_view::npos;
    return;
  }
  const auto isHeight = [](const Length& length) { return length.role == Role::kHeight; };
  if (std::all_of(block, lengths.end(), isHeight)) lengths.erase(block, lengths.end());
}

// Appends the lengths of the start tag [at, end), counting none towards the page's width when
// `hidden` (the element lies in one that is not displayed); whether the element itself is
// not displayed.
bool ReadStartTag(std::string_view html, std::size_t at, std::size_t end, bool hidden, std::vector<Length>& lengths) {
  const std::size_t nameEnd = html_markup::TagNameEnd(html, at);
  const std::string_view name = html.substr(at + 1, nameEnd - at - 1);
  const bool sized = platform::IsOneOfIgnoringAsciiCase(name, kSizedElements);
  const bool image = platform::EqualsIgnoreAsciiCase(name, "img");
  const std::size_t first = lengths.size();
  RelativeProperties relative;
  bool notDisplayed = false;
  html_markup::Attribute attribute;
  for (std::size_t next = nameEnd; next < end;) {
    next = html_markup::NextAttribute(html, next, end, attribute);
    if (next == std::string_view::npos) break;
    Length length;
    if (platform::EqualsIgnoreAsciiCase(attribute.name, "style")) {
      ReadDeclarations(html, attribute.valueBegin, attribute.valueEnd, lengths, relative);
      notDisplayed = notDisplayed || HidesItsElements(html, attribute.valueBegin, attribute.valueEnd);
    } else if (sized && platform::EqualsIgnoreAsciiCase(attribute.name, "width") &&
               ReadAttributeLength(html, attribute.valueBegin, attribute.valueEnd, length)) {
      lengths.push_back(length);
    } else if (image && platform::EqualsIgnoreAsciiCase(attribute.name, "height") &&
               ReadAttributeLength(html, attribute.valueBegin, attribute.valueEnd, length)) {
      length.role = Role::kHeight;
      lengths.push_back(length);
    }
  }
  SettleHeights(lengths, first, image);
  if (!hidden && !notDisplayed) {
    SetLayoutWidths(std::span(lengths).subspan(first), relative, platform::IsOneOfIgnoringAsciiCase(name, kYieldingElements));
  }
  return notDisplayed && !platform::IsOneOfIgnoringAsciiCase(name, kVoidElements);
}

// Where the content of the element named `name` ends, from `from` on: at its end tag, nested
// elements of its name counted, or at the page's end when it has none.
std::size_t ContentEnd(std::string_view html, std::size_t from, std::string_view name) {
  const std::string lower = platform::AsciiLower(name);
  int depth = 1;
  for (std::size_t at = html.find('<', from); at != std::string_view::npos; at = html.find('<', at + 1)) {
    if (html_markup::IsStartTagOf(html, at, lower)) {
      ++depth;
    } else if (at + 1 < html.size() && html[at + 1] == '/' && html_markup::IsStartTagOf(html, at + 1, lower) &&
               --depth == 0) {
      return at;
    }
  }
  return html.size();
}

// Appends the lengths of the rules of the style sheet [from, to). A rule's widths count towards
// the page's width when its media apply on paper (print_media.h) and it does not hide its
// elements; all are scaled with the page.
void ReadStyleSheet(std::string_view html, std::size_t from, std::size_t to, std::vector<Length>& lengths) {
  std::vector<bool> applies = {true};  // of the enclosing blocks
  std::size_t prelude = from;
  for (std::size_t at = from; at < to; ++at) {
    const char c = html[at];
    if (c == ';' || c == '}') {
      if (c == '}' && applies.size() > 1) applies.pop_back();
      prelude = at + 1;
      continue;
    }
    if (c != '{') continue;
    const std::size_t atRule = html_markup::SkipBlanks(html, prelude, at);
    if (atRule < at && html[atRule] == '@') {
      const bool media = html_markup::StartsWithIgnoringCase(html, atRule, "@media");
      applies.push_back(applies.back() && (!media || MediaAppliesOnPaper(html.substr(atRule + 6, at - atRule - 6))));
      prelude = at + 1;
      continue;
    }
    std::size_t blockEnd = html.find('}', at + 1);
    if (blockEnd == std::string_view::npos || blockEnd > to) blockEnd = to;
    const std::size_t first = lengths.size();
    RelativeProperties relative;
    ReadDeclarations(html, at + 1, blockEnd, lengths, relative);
    SettleHeights(lengths, first, false);
    const bool counts = applies.back() && !HidesItsElements(html, at + 1, blockEnd);
    for (Length& length : std::span(lengths).subspan(first)) {
      const bool widens = length.role == Role::kWidth || length.role == Role::kMinWidth;
      if (counts && widens) length.layoutPixels = length.pixels;
    }
    at = blockEnd;
    prelude = blockEnd + 1;
  }
}

// Every fixed length of the page, in order.
std::vector<Length> ReadLengths(std::string_view html) {
  std::vector<Length> lengths;
  std::size_t hiddenUntil = 0;  // the end of the content of an element that is not displayed
  html_markup::VisitStartTags(
      html,
      [&](std::size_t at, std::size_t end) {
        const bool hidden = at < hiddenUntil;
        if (ReadStartTag(html, at, end, hidden, lengths) && !hidden) {
          hiddenUntil = ContentEnd(html, end, html.substr(at + 1, html_markup::TagNameEnd(html, at) - at - 1));
        }
      },
      [&](std::size_t from, std::size_t to) { ReadStyleSheet(html, from, to, lengths); });
  return lengths;
}

std::string ScaledText(const Length& length, double scale) {
  const long long pixels = std::max(1LL, std::llround(length.pixels * scale));
  return std::to_string(pixels) + (length.css ? "px" : "");
}

}  // namespace

bool FitWideLayout(std::string_view html, std::string& fitted) {
  const std::vector<Length> lengths = ReadLengths(html);
  double widest = 0;
  for (const Length& length : lengths) {
    widest = std::max(widest, length.layoutPixels);
  }
  if (widest <= kWidestFittingPixels) return false;
  const double scale = kFittedPixels / widest;
  std::string out;
  out.reserve(html.size());
  std::size_t done = 0;
  for (const Length& length : lengths) {
    if (length.minHeightFrom != std::string_view::npos) {
      out.append(html.substr(done, length.minHeightFrom - done)).append("min-");
      done = length.minHeightFrom;
    }
    out.append(html.substr(done, length.begin - done)).append(ScaledText(length, scale));
    done = length.end;
  }
  out.append(html.substr(done));
  fitted = std::move(out);
  return true;
}
