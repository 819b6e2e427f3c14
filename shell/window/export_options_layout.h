// Where the extraction options and the HTML preview go below the panel: two columns of
// option controls to the right of the preview, sized from the option font's text height.
#pragma once

#include <optional>

#include "shell/window/window_geometry.h"

namespace window_layout {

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
};

struct OptionsLayout {
  Rect previewHost;
  // First column.
  Rect title, modeFolders, modeMessages, extLabel, extAll, extSelected;
  Rect extPdf, extDoc, extXls, extImg, extZip, extMore;
  // Second column.
  Rect onlyWithAttach, layoutLabel, layoutCombo, namingLabel, namingCombo;
  Rect inlineBox, skipSmall, skipSmallKb, kbLabel, dedup, overwrite, csv;
};

OptionsLayout LayoutExportOptions(const OptionsLayoutInput& input);

}  // namespace window_layout
