// Where the extraction options and the HTML preview go below the panel: two columns of
// option controls to the right of the preview, sized from the option font's text height.
#pragma once

#include <optional>

#include "shell/window/window_geometry.h"

namespace window_layout {

// The toolkit's least widths of the option controls (their texts and marks); 0 when unknown.
struct OptionLeastWidths {
  int modeRadios = 0;   // the wider of the two mode radio buttons
  int extLabel = 0;
  int extRadios = 0;    // the wider of "All" and "Only selected"
  int typeBoxes = 0;    // the widest of the five type check boxes
  int checks = 0;       // the widest check box of the second column, "Skip small" aside
  int comboLabels = 0;  // the wider of the two labels before a drop-down list
  int combos = 0;       // the wider of the two drop-down lists
  int skipSmall = 0;
  int kbLabel = 0;
};

struct OptionsLayoutInput {
  Size client;
  int panelBottom = 0;
  std::optional<Rect> addButton;  // button 1003
  // Tops of the bottom row's controls 1036, 1040, 1037 and 1038 that exist.
  std::optional<int> bottomRowTop;
  int textHeight = 16;  // of the option font; 16 when unknown
  // The toolkit's smallest heights of a drop-down list and of an edit; rows that hold one
  // grow to it.
  int comboHeight = 0;
  int editHeight = 0;
  int checkHeight = 0;  // of a check box or radio button
  // The width of the export count's text when it shares the title row; 0 when it does not.
  int countBesideTitle = 0;
  OptionLeastWidths least;
};

struct OptionsLayout {
  Rect previewHost;
  Rect exportCount;  // at the title row's right end, when it goes there
  // First column.
  Rect title, modeFolders, modeMessages, extLabel, extAll, extSelected;
  Rect extPdf, extDoc, extXls, extImg, extZip, extMore;
  // Second column.
  Rect onlyWithAttach, layoutLabel, layoutCombo, namingLabel, namingCombo;
  Rect inlineBox, skipSmall, skipSmallKb, kbLabel, dedup, overwrite, csv;
  // The lowest bottom of the two columns, and the width the preview and both columns need
  // at the least, from the left edge of the client area.
  int bottom = 0;
  int leastWidth = 0;
};

// The preview gives way to the columns down to kPreviewLeast; each column keeps the least
// width of its controls.
constexpr int kPreviewLeast = 160;
OptionsLayout LayoutExportOptions(const OptionsLayoutInput& input);

// The height the options take from their top: the title, the two columns and the gap below.
int OptionsHeight(const OptionsLayoutInput& input);

// Where the Open row goes so that the options below it end above the bottom row: its designed
// top, or higher, though never so high that the tree and the list above it get less than
// kPanelLeastHeight; what then still overflows makes the content that much taller.
constexpr int kPanelLeastHeight = 100;
struct OptionsFit {
  int openTop = 0;
  int overflow = 0;
};
OptionsFit FitOptionsBelowOpenRow(const OptionsLayoutInput& input, const Rect& openButton,
                                  int panelTop);

}  // namespace window_layout
