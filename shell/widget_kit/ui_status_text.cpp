/*
 * Decides what the status bar shows and where, using only a width function so no window is needed.
 * The label always starts 10 in. The detail follows only if it ends before its limit, and the hint
 * takes the rest of the bar when that is wide enough.
 */
#include "shell/widget_kit/ui_status_text.h"

#include "services/safe_format.h"

namespace widget_kit {

std::wstring StatusLabelText(const std::wstring& labelText, std::int32_t count) {
  if (labelText.empty()) return std::to_wstring(count);
  if (labelText.find(L"%d") != std::wstring::npos) return services::SafeFormat(labelText, {count});
  return labelText + L" " + std::to_wstring(count);
}

StatusBarLayout LayoutStatusBar(const std::wstring& labelText, std::int32_t count,
                                const std::wstring& detail, const std::wstring& hint,
                                UiRect client, const UiMetrics& metrics, const TextWidth& width) {
  StatusBarLayout layout;
  layout.label = StatusLabelText(labelText, count);
  layout.labelX = client.left + 10;
  int x = layout.labelX + width(layout.label, kSemiboldFont);
  if (!detail.empty()) {
    const std::wstring shown = L"  \u00B7  " + detail;
    const int detailWidth = width(shown, kRegularFont);
    // When there is a hint, a third of the width is kept free for it. For example, on a client
    // spanning 0..600, the detail must end by 600 - 200 - 10 = 390.
    const int limit = client.right - (hint.empty() ? 0 : client.Width() / 3) - 10;
    if (x + detailWidth <= limit) {
      layout.detail = shown;
      layout.detailX = x;
      x += detailWidth;
    }
  }
  const int line = metrics.LineHeight();
  // There must be room for the glyph and gaps. With a line height of 16, more than 44 + 22 pixels
  // must remain right of x.
  if (!hint.empty() && line + 28 < client.right - x - 22) {
    layout.hintShown = true;
    layout.hintGlyphX = x + 12;
    layout.hintGlyphSize = line - 2;
    layout.hintTextLeft = x + 12 + line + 4;
    layout.hintTextRight = client.right - 10;
  }
  return layout;
}

}  // namespace widget_kit
