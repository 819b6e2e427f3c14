#include "mail/helpers/wide_layouts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "mail/helpers/html_markup.h"
#include "platform/text.h"

namespace {

// Elements whose width attribute sets their width.
constexpr std::array<std::string_view, 12> kSizedElements = {"table", "td",    "th",     "col",   "colgroup", "img",
                                                             "hr",    "iframe", "embed", "object", "video",   "canvas"};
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
};

// Properties a style attribute sets in other than absolute units.
struct RelativeProperties {
  bool width = false;
  bool maxWidth = false;
};

bool IsOneOf(std::string_view name, const auto& names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view known) { return platform::EqualsIgnoreAsciiCase(name, known); });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the number at `at` (digits with a fraction or not) into value; its end, or `at`.
std::size_t ReadNumber(std::string_view text, std::size_t at, std::size_t to, double& value) {
  std::size_t i = at;
  value = 0;
  for (; i < to && IsDigit(text[i]); ++i) value = std::min(value * 10 + (text[i] - '0'), kLongestPixels);
  if (i < to && text[i] == '.' && i + 1 < to && IsDigit(text[i + 1])) {
    double scale = 0.1;
    for (++i; i < to && IsDigit(text[i]); ++i, scale /= 10) value += (text[i] - '0') * scale;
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

// Whether a declaration may start at `at` in [from, to): after a '{' or ';' (or at the start
// of a style attribute, when atStart), blanks aside; a media query's "(min-width: ...)" is not one.
bool StartsDeclaration(std::string_view text, std::size_t at, std::size_t from, bool atStart) {
  std::size_t before = at;
  while (before > from && html_markup::IsBlank(text[before - 1])) --before;
  if (before == from) return atStart;
  return text[before - 1] == '{' || text[before - 1] == ';';
}

// Appends the lengths of the declarations in [from, to): those of a style attribute (with
// `relative` to note its widths in other units) or of a style element; heights only when withHeight.
void ReadDeclarations(std::string_view text, std::size_t from, std::size_t to, bool withHeight,
                      std::vector<Length>& lengths, RelativeProperties* relative) {
  const bool atStart = relative != nullptr;
  for (std::size_t at = from; at < to; ++at) {
    for (const Property& property : kProperties) {
      if (!html_markup::StartsWithIgnoringCase(text, at, property.name) || at + property.name.size() > to ||
          (property.role == Role::kHeight && !withHeight) || !StartsDeclaration(text, at, from, atStart)) {
        continue;
      }
      std::size_t value = html_markup::SkipBlanks(text, at + property.name.size(), to);
      if (value == to || text[value] != ':') break;
      value = html_markup::SkipBlanks(text, value + 1, to);
      Length length;
      if (ReadCssLength(text, value, to, length)) {
        length.role = property.role;
        lengths.push_back(length);
        at = length.end - 1;
      } else if (relative != nullptr) {
        relative->width = relative->width || property.role == Role::kWidth;
        relative->maxWidth = relative->maxWidth || property.role == Role::kMaxWidth;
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

// Appends the lengths of the start tag [at, end).
void ReadStartTag(std::string_view html, std::size_t at, std::size_t end, std::vector<Length>& lengths) {
  const std::size_t nameEnd = html_markup::TagNameEnd(html, at);
  const std::string_view name = html.substr(at + 1, nameEnd - at - 1);
  const bool sized = IsOneOf(name, kSizedElements);
  const bool image = platform::EqualsIgnoreAsciiCase(name, "img");
  const std::size_t first = lengths.size();
  RelativeProperties relative;
  html_markup::Attribute attribute;
  for (std::size_t next = nameEnd; next < end;) {
    next = html_markup::NextAttribute(html, next, end, attribute);
    if (next == std::string_view::npos) break;
    Length length;
    if (platform::EqualsIgnoreAsciiCase(attribute.name, "style")) {
      ReadDeclarations(html, attribute.valueBegin, attribute.valueEnd, image, lengths, &relative);
    } else if (sized && platform::EqualsIgnoreAsciiCase(attribute.name, "width") &&
               ReadAttributeLength(html, attribute.valueBegin, attribute.valueEnd, length)) {
      lengths.push_back(length);
    } else if (image && platform::EqualsIgnoreAsciiCase(attribute.name, "height") &&
               ReadAttributeLength(html, attribute.valueBegin, attribute.valueEnd, length)) {
      length.role = Role::kHeight;
      lengths.push_back(length);
    }
  }
  SetLayoutWidths(std::span(lengths).subspan(first), relative, IsOneOf(name, kYieldingElements));
}

// Every fixed length of the page, in order.
std::vector<Length> ReadLengths(std::string_view html) {
  std::vector<Length> lengths;
  html_markup::VisitStartTags(
      html, [&](std::size_t at, std::size_t end) { ReadStartTag(html, at, end, lengths); },
      [&](std::size_t from, std::size_t to) {
        const std::size_t first = lengths.size();
        ReadDeclarations(html, from, to, false, lengths, nullptr);
        for (Length& length : std::span(lengths).subspan(first)) {
          if (length.role != Role::kMaxWidth) length.layoutPixels = length.pixels;
        }
      });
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
    out.append(html.substr(done, length.begin - done)).append(ScaledText(length, scale));
    done = length.end;
  }
  out.append(html.substr(done));
  fitted = std::move(out);
  return true;
}
