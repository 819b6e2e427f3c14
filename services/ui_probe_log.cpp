/*
 * Turns the values a UiProbeSource reports into keyed log lines and makes sure the default entry
 * point writes them only once per process. WriteUiProbeLines asks the source for the display, then
 * the system fonts, then the theme font, in that order, and passes each formatted text to the
 * sink. LogUiProbe wraps it with a process-wide atomic flag. The one-argument overload sends the
 * lines to WriteLogLine through the same flag.
 */
#include "services/ui_probe_log.h"

#include <atomic>

#include "services/diagnostic_log.h"
#include "services/log_writer.h"

namespace {

// The whole text of the short "ui.font" line written when the theme font is unavailable; no
// "ui.probe" line follows it.
constexpr char kThemeFontNotReady[] = "theme font not ready";

}  // namespace

void WriteUiProbeLines(UiProbeSource& source, const LogLineSink& sink) {
  const UiDisplayProbe display = source.Display();
  sink("ui.dpi",
       services::FormatLogEventText(
           "gdi=%dx%d profuis=%dx%d aware=%d scale=%.2f screen=%dx%d monitors=%d acp=%u uilang=%u",
           display.systemDpiX, display.systemDpiY, display.themeDpiX, display.themeDpiY,
           display.dpiAwareness, display.themeScale, display.screenWidth, display.screenHeight,
           display.monitors, display.codePage, display.uiLanguage)
           .c_str());

  // An empty optional skips only the "ui.sysfont" line; the theme font is still asked for
  // afterwards.
  if (const std::optional<UiSystemFontsProbe> fonts = source.SystemFonts()) {
    sink("ui.sysfont",
         services::FormatLogEventText("menu=%s h=%d weight=%d charset=%d quality=%d msg=%s h=%d",
                                      fonts->menuFace.c_str(), fonts->menuHeight,
                                      fonts->menuWeight, fonts->menuCharset, fonts->menuQuality,
                                      fonts->messageFace.c_str(), fonts->messageHeight)
             .c_str());
  }

  const std::optional<UiThemeFontProbe> font = source.ThemeFont();
  // Without a theme font the detailed "ui.font" line and "ui.probe" are both left out, so two or
  // three lines are written in all.
  if (!font) {
    sink("ui.font", kThemeFontNotReady);
    return;
  }
  sink("ui.font",
       services::FormatLogEventText(
           "asked=%s actual=%s h=%d weight=%d charset=%d tmHeight=%d tmAveCharWidth=%d",
           font->askedFace.c_str(), font->actualFace.c_str(), font->height, font->weight,
           font->charset, font->metricHeight, font->averageCharWidth)
           .c_str());
  // delta is the native width minus the engine width, so native 70 and engine 66 give delta=4;
  // plainTextWasOn is printed as 1 or 0.
  sink("ui.probe",
       services::FormatLogEventText("native=%d engine=%d delta=%d space=%d win32plain=%d",
                                    font->nativeWidth, font->engineWidth,
                                    font->nativeWidth - font->engineWidth, font->spaceWidth,
                                    font->plainTextWasOn ? 1 : 0)
           .c_str());
}

void LogUiProbe(UiProbeSource& source, const LogLineSink& sink) {
  static std::atomic<bool> probed{false};
  // exchange returns the old value, so only the first caller of either overload sees false and
  // writes. The flag is set before writing, so a probe that throws is not tried again.
  if (probed.exchange(true)) return;
  WriteUiProbeLines(source, sink);
}

void LogUiProbe(UiProbeSource& source) { LogUiProbe(source, WriteLogLine); }
