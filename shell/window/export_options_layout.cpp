/*
 * Computes the rectangles of the export options and the preview from the option font's text height
 * and the toolkit's least control widths. LayoutExportOptions puts the preview at the left and the
 * two option columns to its right, below the panel or the Add button. OptionsHeight runs that
 * layout to measure it, and FitOptionsBelowOpenRow uses that height to raise the Open row until
 * the options end above the bottom row.
 */
#include "shell/window/export_options_layout.h"

#include <algorithm>

namespace window_layout {

namespace {

struct Metrics {
  int t, r, g1, g2, g3;
};

// Gaps scale with the text height: for t = 16 the row is 22 and the gaps are 8, 5 and 3; for t =
// 30 they are 15, 10 and 6. A height of 0 or less counts as 16.
Metrics MetricsFor(int textHeight) {
  const int t = textHeight > 0 ? textHeight : 16;
  return {t, t + 6, std::max(8, t / 2), std::max(5, t / 3), std::max(3, t / 5)};
}

// The least widths of the two columns.
struct ColumnLeast {
  int first = 103;
  int second = 103;
};

ColumnLeast LeastColumns(const OptionLeastWidths& l, int editWidth, int kbWidth) {
  ColumnLeast c;
  // The first column needs room for two radio buttons 6 apart and for two type boxes per row after
  // their 14 indent and 12 gap. The second column needs room for a label, a 6 gap and a combo, and
  // for the Skip small row.
  c.first = std::max({c.first, l.modeRadios, l.extLabel, 2 * l.extRadios + 6, 26 + 2 * l.typeBoxes});
  c.second = std::max({c.second, l.checks, l.comboLabels + 6 + l.combos,
                       l.skipSmall + editWidth + kbWidth + 12});
  return c;
}

// A label followed 6 pixels further by a combo of 120..240 (at least its least width), as
// high as the combo; a label of known width takes that width.
void PlaceLabelledCombo(int x, int y, int column, int rowHeight, const OptionLeastWidths& least,
                        Rect& label, Rect& combo) {
  // Without a known label width, the label takes a third of the column, at least 56 and leaving
  // 110; e.g. a column of 300 gives a label of 100 and a combo of clamp(194, 120, 240) = 194.
  const int labelWidth = least.comboLabels > 0
                             ? least.comboLabels
                             : std::min(std::max(56, column / 3), column - 110);
  const int comboWidth =
      std::max(least.combos, std::clamp(column - labelWidth - 6, 120, 240));
  label = {x, y, labelWidth, rowHeight};
  combo = {x + labelWidth + 6, y, comboWidth, rowHeight};
}

}  // namespace

OptionsLayout LayoutExportOptions(const OptionsLayoutInput& input) {
  const Metrics m = MetricsFor(input.textHeight);
  OptionsLayout out;
  const int buttonBottom = input.addButton ? input.addButton->bottom() : 0;
  // The options start g1 below whichever is lower on screen: the panel's bottom plus 36, or the
  // Add button.
  const int y0 = std::max(input.panelBottom + 36, buttonBottom) + m.g1;
  const int x0 = 16;
  const int w = std::max(320, input.client.width - 8 - x0);
  int lowest = input.client.height - 8;
  if (input.bottomRowTop) lowest = std::min(lowest, *input.bottomRowTop - m.g1);
  const int yb = std::max(y0 + 60, lowest);
  const int editHeight = std::max(m.t + 8, input.editHeight);
  const int kbWidth = std::max({24, m.t + 8, input.least.kbLabel});
  const int editWidth = std::max(40, 3 * m.t);
  const ColumnLeast least = LeastColumns(input.least, editWidth, kbWidth);
  const int columnsLeast = least.first + 14 + least.second;
  // The preview gives way first, down to its own least width.
  const int previewWidth = std::max(
      kPreviewLeast, std::min(std::min(std::max(180, std::min(460, 2 * w / 5)), std::max(160, w - 340)),
                              w - 14 - columnsLeast));
  // previewWidth is two fifths of w, held to 180..460 and leaving 340, then cut so the columns
  // keep their least width, though never below kPreviewLeast; e.g. w = 1000 gives 400 while the
  // columns fit in 586.
  out.previewHost = {x0, y0, previewWidth, yb - y0};
  out.leastWidth = x0 + kPreviewLeast + 14 + columnsLeast + 8;

  const int xo = x0 + previewWidth + 14;
  const int optionsWidth = std::max(columnsLeast, input.client.width - 8 - xo);
  // The first column takes half of the room after the 14-pixel gap, never less than its least
  // width and never so much that the second column falls below its own; column2 gets the rest.
  const int column = std::clamp((optionsWidth - 14) / 2, least.first,
                                std::max(least.first, optionsWidth - 14 - least.second));
  const int column2 = std::max(least.second, optionsWidth - 14 - column);
  const int xc2 = xo + column + 14;

  // First column.
  int y = y0;
  const int r = std::max(m.r, input.checkHeight);
  out.title = {xo, y, optionsWidth, m.t + 4};
  if (input.countBesideTitle > 0) {
    const int countWidth = std::min(input.countBesideTitle, optionsWidth / 2);
    out.title.width = optionsWidth - countWidth - 12;
    out.exportCount = {xo + optionsWidth - countWidth, y, countWidth, m.t + 4};
  }
  y = out.title.bottom() + m.g3;
  out.modeFolders = {xo, y, column, r};
  y = out.modeFolders.bottom() + m.g2;
  out.modeMessages = {xo, y, column, r};
  y = out.modeMessages.bottom() + m.g3;
  out.extLabel = {xo, y, column, m.r};
  y = out.extLabel.bottom() + m.g3;
  const int radioWidth = std::max(70, (column - 6) / 2);
  out.extAll = {xo, y, radioWidth, r};
  out.extSelected = {xo + radioWidth + 6, y, radioWidth, r};
  y = out.extAll.bottom() + m.g2;
  const int indent = 14;
  const int boxWidth = std::max(64, (column - 26) / 2);
  const int secondBoxX = xo + indent + boxWidth + 12;
  out.extPdf = {xo + indent, y, boxWidth, r};
  out.extDoc = {secondBoxX, y, boxWidth, r};
  y += r + m.g2;
  out.extXls = {xo + indent, y, boxWidth, r};
  out.extImg = {secondBoxX, y, boxWidth, r};
  y += r + m.g2;
  out.extZip = {xo + indent, y, boxWidth, r};
  y += r + m.g2;
  out.extMore = {xo + indent, y, std::max(120, column - 14), editHeight};

  // Second column.
  y = out.modeFolders.y;
  out.onlyWithAttach = {xc2, y, column2, r};
  y = out.onlyWithAttach.bottom() + m.g2;
  const int comboHeight = std::max(m.r, input.comboHeight);
  PlaceLabelledCombo(xc2, y, column2, comboHeight, input.least, out.layoutLabel, out.layoutCombo);
  y = out.layoutCombo.bottom() + m.g1;
  PlaceLabelledCombo(xc2, y, column2, comboHeight, input.least, out.namingLabel, out.namingCombo);
  y = out.namingCombo.bottom() + m.g1;
  out.inlineBox = {xc2, y, column2, r};
  y = out.inlineBox.bottom() + m.g2;
  // The Skip small box takes what the edit, the KB label and 12 pixels leave, but at least 90 and
  // its own least width.
  const int skipWidth = std::max({90, input.least.skipSmall, column2 - kbWidth - editWidth - 12});
  out.skipSmall = {xc2, y, skipWidth, r};
  out.skipSmallKb = {out.skipSmall.right() + 4, y, editWidth, editHeight};
  out.kbLabel = {out.skipSmallKb.right() + 4, y, kbWidth, m.r};
  y += std::max({m.t + m.g2 + 8, editHeight + m.g2, r + m.g2});
  out.dedup = {xc2, y, column2, r};
  y = out.dedup.bottom() + m.g2;
  out.overwrite = {xc2, y, column2, r};
  y = out.overwrite.bottom() + m.g2;
  out.csv = {xc2, y, column2, r};
  out.bottom = std::max(out.csv.bottom(), out.extMore.bottom());
  return out;
}

int OptionsHeight(const OptionsLayoutInput& input) {
  const OptionsLayout layout = LayoutExportOptions(input);
  // Measured from the title's top, so the result does not depend on y0; e.g. a title at 200, a
  // bottom at 520 and g1 = 8 give 328.
  return layout.bottom - layout.title.y + MetricsFor(input.textHeight).g1;
}

OptionsFit FitOptionsBelowOpenRow(const OptionsLayoutInput& input, const Rect& openButton,
                                  int panelTop) {
  const int g1 = MetricsFor(input.textHeight).g1;
  const int lowest = input.bottomRowTop ? *input.bottomRowTop : input.client.height - 8;
  // The options start g1 below the Open row and end g1 above the bottom row.
  const int wanted = lowest - g1 - OptionsHeight(input) - openButton.height;
  const int highest = panelTop + kPanelLeastHeight + 4;
  OptionsFit fit;
  // The Open row only moves up from its designed top, and never above highest; e.g. a designed top
  // of 400, wanted 350 and highest 380 give openTop 380 and overflow 30.
  fit.openTop = std::max(std::min(openButton.y, wanted), highest);
  fit.overflow = std::max(0, fit.openTop - wanted);
  return fit;
}

}  // namespace window_layout
