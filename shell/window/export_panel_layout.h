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
  bool splitterDragged = false;  // the user placed the splitter: the tree keeps that width
  // What the tree's widest row and the list's columns want, 0 when unknown: the tree takes
  // no more than its rows need and gives way, down to kTreeLeast, to the list's columns.
  int treeWanted = 0;
  int listWanted = 0;
  // The least width at which every row still shows the start of its text; kTreeLeast when 0.
  int treeLeast = 0;
  int dateLabelTextWidth = 0;
  int toLabelTextWidth = 0;
  int pickerWidth = 96;  // from PickerWidth
  // The least widths of the search label, the search kind, the Apply button and the date
  // preset (their texts); 0 keeps the row's own floors.
  int searchLabelLeast = 0;
  int kindLeast = 0;
  int applyLeast = 0;
  int presetLeast = 0;
  bool searchEditShown = true;
  // The export count may leave the filter row for the options' title row, where that keeps
  // the date filter shown.
  bool countMayMove = false;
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
  bool labelShown = true;  // the search label; it gives way to the dates last
  bool dateShown = true;
  int end = 0;  // right edge of the last shown control
};

struct PanelLayout {
  PanelArea area;
  Rect tree, splitter, list;
  FilterRow filter;
  Rect exportCount;  // empty when the count goes with the options
  bool countWithOptions = false;
};

// The narrowest the folder tree gets before the list gives way.
constexpr int kTreeLeast = 160;

PanelArea ComputePanelArea(const PanelLayoutInput& input);
PanelLayout LayoutExportPanel(const PanelLayoutInput& input);

// A date picker's width: the larger of its ideal width and the short-date text width plus
// its frame, check mark and button, between 96 and 240.
int PickerWidth(int idealWidth, int shortDateTextWidth, int edgeWidth, int checkWidth,
                int scrollBarWidth);

// The splitter column widened by 2 pixels on each side over the panel's height.
Rect SplitterHitRect(const PanelLayout& layout);
// The splitter's new position during a drag: the position at press plus the mouse
// movement, clamped to least..1680 (least is kTreeLeast when 0).
int DraggedSplitterX(int splitterAtPress, int mouseXAtPress, int mouseX, int least = 0);

}  // namespace window_layout
