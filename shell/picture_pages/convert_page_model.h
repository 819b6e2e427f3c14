// The convert page without the toolkit: its mail-export choices read from and written to the
// settings record, and the placement of its Output group and rows.
#pragma once

#include <cstdint>
#include <vector>

#include "services/app_settings.h"

namespace picture_pages {

// The page's controls as values: the format list's selection (-1 none), the "combine" radio
// and the three boxes.
struct MailOptionChoices {
  int formatSelection = 0;
  bool combineAll = false;
  bool mergeSingle = false;
  bool includeImages = true;
  bool pageBreak = false;
};

// The format list's selection for a stored format: the format below 3, else 0.
int FormatSelectionFor(std::int32_t pstFormat);
MailOptionChoices MailOptionsFrom(const BatchSettings& settings);
// Writes the choices; a selection outside 0..2 stores 0.
void ApplyMailOptions(const MailOptionChoices& choices, BatchSettings& settings);

struct PageRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int Bottom() const { return y + height; }
  bool operator==(const PageRect&) const = default;
};

// The Output group stretched to the page's right and bottom edges less its left margin (7
// when it has none); unchanged when that would leave it below 80 x 90.
PageRect LayoutOutputGroup(PageRect client, PageRect group);
// The rows moved below each other from the first row's top with the gap of the first two
// (6 when below 2); a hidden row (shown false) keeps its place and takes no room.
std::vector<PageRect> StackOutputRows(const std::vector<PageRect>& rows,
                                      const std::vector<bool>& shown);

}  // namespace picture_pages
