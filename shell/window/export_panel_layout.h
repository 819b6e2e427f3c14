// Where the export panel's tree, splitter, message list, filter row and export count go:
// a pure function of the client size, the splitter position and a few text widths.
#pragma once

#include <optional>

#include "shell/window/window_geometry.h"

namespace window_layout {

struct PanelLayoutInput {
  Size client;
  int listTop = 0;                // the message list's saved first top
  std::optional<Rect> addButton;  // button 1003 when it exists
  int listBottom = 0;             // the list's current bottom, used without button 1003
  int splitterX = 600;
  int dateLabelTextWidth = 0;
  int toLabelTextWidth = 0;
  int pickerWidth = 96;  // from PickerWidth
  bool searchEditShown = true;
  // The width of the export count's text: the row leaves it room at the right, at least
  // the 72 pixels of the classic layout, with room for a longer number.
  int exportCountTextWidth = 0;
};

// The panel's rectangle: from the list's top to above button 1003.
struct PanelArea {
  int left = 5;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int height() const { return bottom - top < 24 ? 24 : bottom - top; }
};

struct FilterRow {
  Rect label, kind, edit, apply;
  Rect dateLabel, preset, fromPicker, toLabel, toPicker;
  bool dateShown = true;
  int end = 0;  // right edge of the last shown control
};

struct PanelLayout {
  PanelArea area;
  Rect tree, splitter, list;
  FilterRow filter;
  Rect exportCount;
};

PanelArea ComputePanelArea(const PanelLayoutInput& input);
PanelLayout LayoutExportPanel(const PanelLayoutInput& input);

// A date picker's width: the larger of its ideal width and the short-date text width plus
// its frame, check mark and button, between 96 and 240.
int PickerWidth(int idealWidth, int shortDateTextWidth, int edgeWidth, int checkWidth,
                int scrollBarWidth);

// The splitter column widened by 2 pixels on each side over the panel's height.
Rect SplitterHitRect(const PanelLayout& layout);
// The splitter's new position during a drag: the position at press plus the mouse
// movement, clamped to 420..1680.
int DraggedSplitterX(int splitterAtPress, int mouseXAtPress, int mouseX);

}  // namespace window_layout
