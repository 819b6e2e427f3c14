// The program's two themes as palettes over the native look: colour tables, the theme colour
// query and the metrics they change; each creatable by its class name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/theme/color_ref.h"
#include "shell/theme/theme_fonts.h"

namespace theme {

// The native look's colour for a number: system colour indices below 1000, translated
// colours from 1000 up.
using BaseColorQuery = std::function<ColorRef(int number)>;

// What the colour set-up depends on.
struct ThemeEnvironment {
  int bitsPerPixel = 24;
  bool visualStyles = true;
  int colorScheme = 0;  // 3 is the scheme that keeps the native table
  ColorRef gradientFirst = 0;
  ColorRef gradientSecond = 0;
  ColorRef buttonFace = 0;
};

// Border widths of a skinned frame; the caption height is part of the top.
struct FrameInsets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The native look: every colour from the base query.
class PaintManager {
 public:
  explicit PaintManager(BaseColorQuery base);
  virtual ~PaintManager();
  PaintManager(const PaintManager&) = delete;
  PaintManager& operator=(const PaintManager&) = delete;

  virtual std::string_view ClassName() const;
  virtual void ColorTableSetup(const ThemeEnvironment& environment);
  // The colour the theme maps a number to.
  ColorRef KitColor(int number) const;
  // A bar metric; -1 keeps the native value.
  virtual int BarCaptionMetric(int smallCaptionHeight) const;
  // Empty: the native frame.
  virtual std::optional<FrameInsets> FrameMetrics(bool skinned, int captionHeight) const;
  virtual bool GradientSupport() const;

 protected:
  void MapColor(int number, ColorRef color) { table_[number] = color; }

 private:
  BaseColorQuery base_;
  std::map<int, ColorRef> table_;
};

class CExtPaintManagerKestrelvan : public PaintManager {
 public:
  // Creates the theme's caption font from stockFont, the desktop's default GUI font.
  explicit CExtPaintManagerKestrelvan(BaseColorQuery base, const FontSpec& stockFont = {});
  std::string_view ClassName() const override;
  void ColorTableSetup(const ThemeEnvironment& environment) override;
  int BarCaptionMetric(int smallCaptionHeight) const override;
  // Caption texts (9 and 19) in pale blue; every other number as the table maps it.
  ColorRef ThemeColor(int number) const;
  // themeCaptionFont, the font of a docked side bar's caption.
  const FontSpec& ThemeCaptionFont() const { return themeCaptionFont_; }

 protected:
  // Whether the environment lets the themes change the native table.
  static bool TablesApply(const ThemeEnvironment& environment);

 private:
  FontSpec themeCaptionFont_;
};

class CExtPaintManagerKestrelvanNew : public CExtPaintManagerKestrelvan {
 public:
  using CExtPaintManagerKestrelvan::CExtPaintManagerKestrelvan;
  std::string_view ClassName() const override;
  void ColorTableSetup(const ThemeEnvironment& environment) override;
  std::optional<FrameInsets> FrameMetrics(bool skinned, int captionHeight) const override;
  bool GradientSupport() const override;
};

// A theme from its class name ("CExtPaintManagerKestrelvanNew") or the settings' short name
// ("KestrelvanNew"), its fonts made from stockFont; empty for any other name.
std::unique_ptr<PaintManager> CreatePaintManager(std::string_view name, BaseColorQuery base,
                                                 const FontSpec& stockFont = {});

}  // namespace theme
