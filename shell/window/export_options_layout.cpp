#include "shell/window/export_options_layout.h"

#include <algorithm>

namespace window_layout {

namespace {

struct Metrics {
  int t, r, g1, g2, g3;
};

Metrics MetricsFor(int textHeight) {
  const int t = textHeight > 0 ? textHeight : 16;
  return {t, t + 6, std::max(8, t / 2), std::max(5, t / 3), std::max(3, t / 5)};
}

// A label followed 6 pixels further by a combo of 120..240, as high as the combo.
void PlaceLabelledCombo(int x, int y, int column, int rowHeight, Rect& label, Rect& combo) {
  const int labelWidth = std::min(std::max(56, column / 3), column - 110);
  const int comboWidth = std::clamp(column - labelWidth - 6, 120, 240);
  label = {x, y, labelWidth, rowHeight};
  combo = {x + labelWidth + 6, y, comboWidth, rowHeight};
}

}  // namespace

OptionsLayout LayoutExportOptions(const OptionsLayoutInput& input) {
  const Metrics m = MetricsFor(input.textHeight);
  OptionsLayout out;
  const int buttonBottom = input.addButton ? input.addButton->bottom() : 0;
  const int y0 = std::max(input.panelBottom + 36, buttonBottom) + m.g1;
  const int x0 = 16;
  const int w = std::max(320, input.client.width - 8 - x0);
  int lowest = input.client.height - 8;
  if (input.bottomRowTop) lowest = std::min(lowest, *input.bottomRowTop - m.g1);
  const int yb = std::max(y0 + 60, lowest);
  const int previewWidth =
      std::min(std::max(180, std::min(460, 2 * w / 5)), std::max(160, w - 340));
  out.previewHost = {x0, y0, previewWidth, yb - y0};

  const int xo = x0 + previewWidth + 14;
  int optionsWidth = input.client.width - 8 - xo;
  int column = 0;
  if (optionsWidth < 220) {
    column = 103;
    optionsWidth = 220;
  } else {
    column = (optionsWidth - 14) / 2;
  }
  const int xc2 = xo + column + 14;

  // First column.
  int y = y0;
  const int editHeight = std::max(m.t + 8, input.editHeight);
  out.title = {xo, y, optionsWidth, m.t + 4};
  y = out.title.bottom() + m.g3;
  out.modeFolders = {xo, y, column, m.r};
  y = out.modeFolders.bottom() + m.g2;
  out.modeMessages = {xo, y, column, m.r};
  y = out.modeMessages.bottom() + m.g3;
  out.extLabel = {xo, y, column, m.r};
  y = out.extLabel.bottom() + m.g3;
  const int radioWidth = std::max(70, (column - 6) / 2);
  out.extAll = {xo, y, radioWidth, m.r};
  out.extSelected = {xo + radioWidth + 6, y, radioWidth, m.r};
  y = out.extAll.bottom() + m.g2;
  const int indent = 14;
  const int boxWidth = std::max(64, (column - 26) / 2);
  const int secondBoxX = xo + indent + boxWidth + 12;
  out.extPdf = {xo + indent, y, boxWidth, m.r};
  out.extDoc = {secondBoxX, y, boxWidth, m.r};
  y += m.r + m.g2;
  out.extXls = {xo + indent, y, boxWidth, m.r};
  out.extImg = {secondBoxX, y, boxWidth, m.r};
  y += m.r + m.g2;
  out.extZip = {xo + indent, y, boxWidth, m.r};
  y += m.r + m.g2;
  out.extMore = {xo + indent, y, std::max(120, column - 14), editHeight};

  // Second column.
  y = out.modeFolders.y;
  out.onlyWithAttach = {xc2, y, column, m.r};
  y = out.onlyWithAttach.bottom() + m.g2;
  const int comboHeight = std::max(m.r, input.comboHeight);
  PlaceLabelledCombo(xc2, y, column, comboHeight, out.layoutLabel, out.layoutCombo);
  y = out.layoutCombo.bottom() + m.g1;
  PlaceLabelledCombo(xc2, y, column, comboHeight, out.namingLabel, out.namingCombo);
  y = out.namingCombo.bottom() + m.g1;
  out.inlineBox = {xc2, y, column, m.r};
  y = out.inlineBox.bottom() + m.g2;
  const int kbWidth = std::max(24, m.t + 8);
  const int editWidth = std::max(40, 3 * m.t);
  const int skipWidth = std::max(90, column - kbWidth - editWidth - 12);
  out.skipSmall = {xc2, y, skipWidth, m.r};
  out.skipSmallKb = {out.skipSmall.right() + 4, y, editWidth, editHeight};
  out.kbLabel = {out.skipSmallKb.right() + 4, y, kbWidth, m.r};
  y += std::max(m.t + m.g2 + 8, editHeight + m.g2);
  out.dedup = {xc2, y, column, m.r};
  y = out.dedup.bottom() + m.g2;
  out.overwrite = {xc2, y, column, m.r};
  y = out.overwrite.bottom() + m.g2;
  out.csv = {xc2, y, column, m.r};
  return out;
}

}  // namespace window_layout
