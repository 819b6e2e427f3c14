/*
 * Builds themes by name and fills each theme's colour-number table. The base PaintManager answers
 * KitColor from its table first and otherwise from the base query. The base theme fills its table
 * from kColorTable's first column plus the button face. The derived theme runs the base theme's
 * setup and then applies its own column. Every setup starts by clearing the table, and the columns
 * are applied only when TablesApply accepts the environment.
 */
#include "shell/theme/paint_managers.h"

#include <array>
#include <optional>
#include <utility>

#include "shell/theme/hls_color.h"

namespace theme {
namespace {

// CreatePaintManager strips this prefix, so a full class name and the same name without it build
// the same theme.
constexpr std::string_view kClassPrefix = "CExtPaintManager";
constexpr std::string_view kKestrelvanClass = "CExtPaintManagerKestrelvan";
constexpr std::string_view kKestrelvanNewClass = "CExtPaintManagerKestrelvanNew";
constexpr int kTableScheme = 3;

// What a colour number is mapped to by one theme.
enum class Source { kUnset, kFixed, kCurrent1004, kLight };
// kUnset leaves a number to the base query. kCurrent1004 copies whatever KitColor(1004) gave when
// the column was applied. kLight takes the colour computed from the first gradient colour.
struct Entry {
  Source source = Source::kUnset;
  ColorRef color = 0;
};
constexpr Entry Fixed(ColorRef color) { return {Source::kFixed, color}; }
constexpr Entry kCurrent{Source::kCurrent1004, 0};
constexpr Entry kLight{Source::kLight, 0};
constexpr Entry kUnset{};

struct TableRow {
  int first;
  int last;
  Entry kestrelvan;
  Entry kestrelvanNew;
};

// Rows are inclusive ranges: {3006, 3009} sets the four numbers 3006 to 3009.
constexpr std::array kColorTable{
    TableRow{1000, 1000, kCurrent, kCurrent},
    TableRow{1001, 1001, Fixed(kPaleBlue), Fixed(kBrandBlue)},
    TableRow{2003, 2003, Fixed(kPaleBlue), Fixed(kBrandBlue)},
    TableRow{3000, 3000, Fixed(kWhite), Fixed(kDeepBlue)},
    TableRow{3001, 3001, Fixed(kWhite), Fixed(kBrandBlue)},
    TableRow{3004, 3005, kCurrent, Fixed(kDeepBlue)},
    TableRow{3006, 3009, Fixed(kPaleBlue), Fixed(kPaleBlue)},
    TableRow{3015, 3020, kUnset, Fixed(kBrandBlue)},
    TableRow{3021, 3023, Fixed(kPaleBlue), Fixed(kPaleBlue)},
    TableRow{3024, 3024, Fixed(kPaleBlue), Fixed(kBrandBlue)},
    TableRow{3025, 3026, Fixed(kPaleBlue), Fixed(kPaleBlue)},
    TableRow{3039, 3041, kLight, Fixed(kBrandBlue)},
    TableRow{3042, 3042, kUnset, Fixed(kDarkGrey)},
};

// The colour an entry gives, or nothing when it leaves its numbers as they are.
std::optional<ColorRef> EntryColor(const Entry& entry, ColorRef current1004,
                                   std::optional<ColorRef> light) {
  switch (entry.source) {
    case Source::kUnset: return std::nullopt;
    case Source::kFixed: return entry.color;
    case Source::kCurrent1004: return current1004;
    case Source::kLight: return light;
  }
  // Reached only for a value outside the four enumerators.
  return std::nullopt;
}

// Hands every colour number one theme's column sets to mapColor.
template <typename MapColorFn>
void MapColumn(Entry TableRow::*column, ColorRef current1004, std::optional<ColorRef> light,
               MapColorFn mapColor) {
  for (const TableRow& row : kColorTable) {
    const std::optional<ColorRef> color = EntryColor(row.*column, current1004, light);
    if (!color) continue;
    // Every number in the row's inclusive range gets the same colour.
    for (int number = row.first; number <= row.last; ++number) mapColor(number, *color);
  }
}

}  // namespace

PaintManager::PaintManager(BaseColorQuery base) : base_(std::move(base)) {}
PaintManager::~PaintManager() = default;

std::string_view PaintManager::ClassName() const { return "native"; }
// An empty table sends every KitColor lookup to the base query.
void PaintManager::ColorTableSetup(const ThemeEnvironment&) { table_.clear(); }

ColorRef PaintManager::KitColor(int number) const {
  const auto mapped = table_.find(number);
  if (mapped != table_.end()) return mapped->second;
  // With no base query, unmapped numbers give 0.
  return base_ ? base_(number) : 0;
}

int PaintManager::BarCaptionMetric(int) const { return -1; }
std::optional<FrameInsets> PaintManager::FrameMetrics(bool, int) const { return std::nullopt; }
bool PaintManager::GradientSupport() const { return false; }

CExtPaintManagerKestrelvan::CExtPaintManagerKestrelvan(BaseColorQuery base,
                                                       const FontSpec& stockFont)
    : PaintManager(std::move(base)), themeCaptionFont_(ThemeCaptionFontSpec(stockFont.height)) {}

bool CExtPaintManagerKestrelvan::TablesApply(const ThemeEnvironment& environment) {
  // All three conditions must hold; 8 bits per pixel, no visual styles, or scheme 3 each leave the
  // table empty.
  return environment.bitsPerPixel > 8 && environment.visualStyles &&
         environment.colorScheme != kTableScheme;
}

std::string_view CExtPaintManagerKestrelvan::ClassName() const { return kKestrelvanClass; }

void CExtPaintManagerKestrelvan::ColorTableSetup(const ThemeEnvironment& environment) {
  PaintManager::ColorTableSetup(environment);
  if (!TablesApply(environment)) return;
  // The table was just cleared, so KitColor(1004) is the base query's value, which kCurrent rows
  // copy. The light colour is computed even when no row uses it.
  MapColumn(&TableRow::kestrelvan, KitColor(1004), LightColorFromGradient(environment.gradientFirst),
            [this](int number, ColorRef color) { MapColor(number, color); });
  // Set after the column; no table row covers number 15.
  MapColor(kButtonFace, environment.buttonFace);
}

int CExtPaintManagerKestrelvan::BarCaptionMetric(int smallCaptionHeight) const {
  // A small caption height of 18 gives 36.
  return 2 * smallCaptionHeight;
}

ColorRef CExtPaintManagerKestrelvan::ThemeColor(int number) const {
  if (number == kCaptionText || number == kInactiveCaptionText) return kPaleBlue;
  return KitColor(number);
}

std::string_view CExtPaintManagerKestrelvanNew::ClassName() const { return kKestrelvanNewClass; }

void CExtPaintManagerKestrelvanNew::ColorTableSetup(const ThemeEnvironment& environment) {
  // The base theme's setup clears the table and applies its column. This theme's column is applied
  // after it, and 1004 is not in the table, so KitColor(1004) still comes from the base query.
  CExtPaintManagerKestrelvan::ColorTableSetup(environment);
  if (!TablesApply(environment)) return;
  // This theme's column has no light entries.
  MapColumn(&TableRow::kestrelvanNew, KitColor(1004), std::nullopt,
            [this](int number, ColorRef color) { MapColor(number, color); });
}

std::optional<FrameInsets> CExtPaintManagerKestrelvanNew::FrameMetrics(bool skinned,
                                                                      int captionHeight) const {
  // An unskinned frame gets default insets rather than the base class's empty optional.
  if (!skinned) return FrameInsets{};
  constexpr int kBorder = 2;
  // Only the second value grows with the caption: a height of 20 gives {2, 22, 2, 2}.
  return FrameInsets{kBorder, kBorder + captionHeight, kBorder, kBorder};
}

bool CExtPaintManagerKestrelvanNew::GradientSupport() const { return true; }

std::unique_ptr<PaintManager> CreatePaintManager(std::string_view name, BaseColorQuery base,
                                                 const FontSpec& stockFont) {
  // Only the two known short names build a theme; any other name gives null, which LoadSavedTheme
  // turns into the native look.
  if (name.starts_with(kClassPrefix)) name.remove_prefix(kClassPrefix.size());
  if (name == "Kestrelvan") {
    return std::make_unique<CExtPaintManagerKestrelvan>(std::move(base), stockFont);
  }
  if (name == "KestrelvanNew") {
    return std::make_unique<CExtPaintManagerKestrelvanNew>(std::move(base), stockFont);
  }
  return nullptr;
}

}  // namespace theme
