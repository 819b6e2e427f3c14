// The start-up probe of the display, the system fonts and the theme's text measurement,
// written as four log lines. The window toolkit supplies the values through UiProbeSource.
#pragma once

#include <functional>
#include <optional>
#include <string>

struct UiDisplayProbe {
  int systemDpiX = 0;
  int systemDpiY = 0;
  int themeDpiX = 0;
  int themeDpiY = 0;
  int dpiAwareness = 0;
  double themeScale = 0;
  int screenWidth = 0;
  int screenHeight = 0;
  int monitors = 0;
  unsigned codePage = 0;
  unsigned uiLanguage = 0;
};

struct UiSystemFontsProbe {
  std::string menuFace;
  int menuHeight = 0;
  int menuWeight = 0;
  int menuCharset = 0;
  int menuQuality = 0;
  std::string messageFace;
  int messageHeight = 0;
};

// The theme's normal font and the width of "Add File(s)" measured by the system and by the
// theme's own text drawing.
struct UiThemeFontProbe {
  std::string askedFace;
  std::string actualFace;
  int height = 0;
  int weight = 0;
  int charset = 0;
  int metricHeight = 0;
  int averageCharWidth = 0;
  int nativeWidth = 0;
  int engineWidth = 0;
  int spaceWidth = 0;
  bool plainTextWasOn = false;
};

class UiProbeSource {
 public:
  virtual ~UiProbeSource() = default;
  virtual UiDisplayProbe Display() = 0;
  // Empty when the system fonts cannot be read; their line is then skipped.
  virtual std::optional<UiSystemFontsProbe> SystemFonts() = 0;
  // Empty when the theme has no usable normal font yet.
  virtual std::optional<UiThemeFontProbe> ThemeFont() = 0;
};

// Receives one finished log line: key and text.
using LogLineSink = std::function<void(const char* key, const char* text)>;

// Writes "ui.dpi", "ui.sysfont" (when known), then "ui.font" and "ui.probe", or the single
// "ui.font" line "theme font not ready".
void WriteUiProbeLines(UiProbeSource& source, const LogLineSink& sink);

// Writes the probe lines once per process (by default into the diagnostic log); later calls
// do nothing. Called on the main thread at start-up.
void LogUiProbe(UiProbeSource& source, const LogLineSink& sink);
void LogUiProbe(UiProbeSource& source);
