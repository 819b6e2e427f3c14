// The start-up probe's values read from the window toolkit: screen, DPI and fonts.
#pragma once

#include "services/ui_probe_log.h"

class WxUiProbeSource : public UiProbeSource {
 public:
  UiDisplayProbe Display() override;
  std::optional<UiSystemFontsProbe> SystemFonts() override;
  std::optional<UiThemeFontProbe> ThemeFont() override;
};
