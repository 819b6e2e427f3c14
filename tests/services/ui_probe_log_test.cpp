/*
 * Tests the UI probe log against a fake source with fixed answers. WriteUiProbeLines asks the
 * source for display, system-font and theme-font data and hands each formatted line to a sink as a
 * key and a text. LogUiProbe writes the lines only on its first call, and the fake counts Display
 * calls to show that later calls don't query it.
 */
#include "services/ui_probe_log.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

class FakeProbeSource : public UiProbeSource {
 public:
  UiDisplayProbe Display() override {
    ++calls;
    // Values in the order the ui.dpi line prints them: GDI dpi, other dpi, awareness, scale,
    // screen size, monitors, code page, UI language.
    return {96, 96, 120, 120, 2, 1.25, 1920, 1080, 2, 65001, 1033};
  }
  std::optional<UiSystemFontsProbe> SystemFonts() override { return fonts; }
  std::optional<UiThemeFontProbe> ThemeFont() override { return themeFont; }

  int calls = 0;
  std::optional<UiSystemFontsProbe> fonts = UiSystemFontsProbe{"Segoe UI", -12, 400, 1, 5, "Segoe UI", -12};
  // The native width 62 and the engine width 60 give delta=2 on the ui.probe line.
  std::optional<UiThemeFontProbe> themeFont =
      UiThemeFontProbe{"Arial", "Liberation Sans", -13, 400, 0, 15, 6, 62, 60, 4, true};
};

LogLineSink Collect(Lines& lines) {
  return [&lines](const char* key, const char* text) { lines.emplace_back(key, text); };
}

TEST(UiProbeLog, WritesTheFourLines) {
  FakeProbeSource source;
  Lines lines;
  WriteUiProbeLines(source, Collect(lines));
  const Lines expected = {
      {"ui.dpi", "gdi=96x96 profuis=120x120 aware=2 scale=1.25 screen=1920x1080 monitors=2 acp=65001 uilang=1033"},
      {"ui.sysfont", "menu=Segoe UI h=-12 weight=400 charset=1 quality=5 msg=Segoe UI h=-12"},
      {"ui.font", "asked=Arial actual=Liberation Sans h=-13 weight=400 charset=0 tmHeight=15 tmAveCharWidth=6"},
      {"ui.probe", "native=62 engine=60 delta=2 space=4 win32plain=1"},
  };
  EXPECT_EQ(lines, expected);
}

TEST(UiProbeLog, WithoutThemeFontOrSystemFonts) {
  FakeProbeSource source;
  source.fonts.reset();
  source.themeFont.reset();
  Lines lines;
  WriteUiProbeLines(source, Collect(lines));
  // Without the fonts, only ui.dpi and a "not ready" ui.font line remain: there is neither a
  // ui.sysfont nor a ui.probe line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, "ui.dpi");
  EXPECT_EQ(lines[1], std::make_pair(std::string("ui.font"), std::string("theme font not ready")));
}

TEST(UiProbeLog, SecondCallWritesNothing) {
  FakeProbeSource source;
  Lines lines;
  LogUiProbe(source, Collect(lines));
  LogUiProbe(source, Collect(lines));
  // The second call neither asks the source nor writes a line.
  EXPECT_EQ(source.calls, 1);
  EXPECT_EQ(lines.size(), 4u);
}

}  // namespace
