/*
 * Collects, by control id, each present button's best width from the content's two button rows.
 */
#include "shell/window/button_widths.h"

#include <algorithm>

#include "shell/window/language_text.h"
#include "shell/window/window_ids.h"

namespace ids = window_ids;

std::map<int, int> ButtonWidthNeeds(const wxWindow& content) {
  std::map<int, int> needs;
  for (int id : {ids::kAddFiles, ids::kAddFolder, ids::kRemoveSelected, ids::kRemoveAll,
                 ids::kOptions, ids::kStart}) {
    // Start is included here, so its entry begins at its best width for the current label.
    if (const wxWindow* button = content.FindWindow(id)) needs[id] = button->GetBestSize().GetWidth();
  }
  if (const wxWindow* start = content.FindWindow(ids::kStart)) {
    const int shown = start->GetTextExtent(start->GetLabel()).GetWidth();
    for (const wchar_t* key : {L"IDC_START", L"IDC_STOP"}) {
      // The difference between this text and the label now shown is added to the best width. With
      // a shown width of 40, Stop at 50 and a best width of 80, the need becomes 90.
      const int more = start->GetTextExtent(Text(key)).GetWidth() - shown;
      needs[ids::kStart] = std::max(needs[ids::kStart], start->GetBestSize().GetWidth() + more);
    }
  }
  return needs;
}
