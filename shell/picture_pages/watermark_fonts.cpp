/*
 * Converts between the watermark's LogicalFont and the toolkit's wxFont. The LogicalFont's height
 * is in pixels at 96 per inch, while the wxFont is sized in points at 72 per inch.
 */
#include "shell/picture_pages/watermark_fonts.h"

#include <cmath>
#include <utility>

namespace {
constexpr double kPointsPerInch = 72.0;
constexpr double kPixelsPerInch = 96.0;
constexpr std::int32_t kBoldWeight = 700;
}  // namespace

wxFont FontFromLogical(const LogicalFont& logical) {
  // The sign of the height is dropped: -16 and 16 both give 16 x 72 / 96 = 12 points, and a height
  // of 0 gives 10 points.
  wxFontInfo info(logical.height != 0 ? std::abs(logical.height) * kPointsPerInch / kPixelsPerInch
                                      : 10.0);
  if (!logical.faceName.empty()) info.FaceName(logical.faceName);
  // Weights of 700 and above count as bold.
  info.Bold(logical.weight >= kBoldWeight)
      .Italic(logical.italic != 0)
      .Underlined(logical.underline != 0)
      .Strikethrough(logical.strikeOut != 0);
  return wxFont(info);
}

LogicalFont LogicalFromFont(const wxFont& font, LogicalFont base) {
  LogicalFont logical = std::move(base);
  // The reverse conversion: 12 points gives lround(12 x 96 / 72) = 16 pixels, stored as -16.
  logical.height = -static_cast<std::int32_t>(
      std::lround(font.GetFractionalPointSize() * kPixelsPerInch / kPointsPerInch));
  logical.weight = font.GetNumericWeight();
  // Any style other than normal, italic or slant, is stored as italic.
  logical.italic = font.GetStyle() != wxFONTSTYLE_NORMAL ? 1 : 0;
  logical.underline = font.GetUnderlined() ? 1 : 0;
  logical.strikeOut = font.GetStrikethrough() ? 1 : 0;
  // Keeps at most kFaceNameUnits - 1 units of the face name.
  logical.faceName = font.GetFaceName().ToStdWstring().substr(0, LogicalFont::kFaceNameUnits - 1);
  return logical;
}

std::int32_t TenthsOfPoint(const wxFont& font) {
  // Example: 10.5 points gives lround(105.0) = 105.
  return static_cast<std::int32_t>(std::lround(font.GetFractionalPointSize() * 10));
}
