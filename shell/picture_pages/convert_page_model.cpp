/*
 * Converts between the convert page's control values and the integer fields of the settings
 * record. It also places the Output group and its rows from plain rectangles, so the arithmetic
 * needs no toolkit. Integer flags read as on when nonzero and are written back as 1 or 0.
 */
#include "shell/picture_pages/convert_page_model.h"

namespace picture_pages {

int FormatSelectionFor(std::int32_t pstFormat) {
  // For example, 2 stays 2, while 3 or -1 gives 0, the first list entry.
  return pstFormat >= 0 && pstFormat < 3 ? pstFormat : 0;
}

MailOptionChoices MailOptionsFrom(const BatchSettings& settings) {
  // Only export mode 1 means combine; any other stored mode reads as one output per mail.
  return {FormatSelectionFor(settings.pstFormat), settings.pstExportMode == 1,
          settings.pstMergeSingle != 0, settings.pstIncludeImages != 0,
          settings.mailPageBreak != 0};
}

void ApplyMailOptions(const MailOptionChoices& choices, BatchSettings& settings) {
  settings.pstFormat =
      choices.formatSelection >= 0 && choices.formatSelection <= 2 ? choices.formatSelection : 0;
  settings.pstExportMode = choices.combineAll ? 1 : 0;
  settings.pstMergeSingle = choices.mergeSingle ? 1 : 0;
  settings.pstIncludeImages = choices.includeImages ? 1 : 0;
  settings.mailPageBreak = choices.pageBreak ? 1 : 0;
}

PageRect LayoutOutputGroup(PageRect client, PageRect group) {
  const int margin = group.x > 0 ? group.x : 7;
  const int width = client.x + client.width - group.x - margin;
  const int height = client.Bottom() - group.y - margin;
  // With client {0, 0, 400, 300} and the group at (8, 40), width is 400 - 8 - 8 = 384 and height
  // is 300 - 40 - 8 = 252. With a client only 90 wide, width is 74 and the group comes back
  // unchanged.
  if (width < 80 || height < 90) return group;
  return {group.x, group.y, width, height};
}

std::vector<PageRect> StackOutputRows(const std::vector<PageRect>& rows,
                                      const std::vector<bool>& shown) {
  std::vector<PageRect> placed = rows;
  if (rows.empty()) return placed;
  // A first row at y 62 with height 20 and a second row at 88 give a gap of 6. If the second row
  // is hidden, the third row moves to 62 + 20 + 6 = 88.
  int gap = rows.size() > 1 ? rows[1].y - rows[0].Bottom() : 0;
  if (gap < 2) gap = 6;
  int y = rows[0].y;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Rows beyond the end of shown count as shown.
    if (row < shown.size() && !shown[row]) continue;
    placed[row].y = y;
    y = placed[row].Bottom() + gap;
  }
  return placed;
}

}  // namespace picture_pages
