#include "shell/window/export_panel_layout.h"

#include <algorithm>
#include <array>

namespace window_layout {

namespace {

constexpr int kRowHeight = 32;
constexpr int kGap = 6;
constexpr int kDateGroupGap = 16;

// Widths of the filter row's controls, in their order.
struct RowWidths {
  bool labelShown = true;
  int label = 110, kind = 120, edit = 180, apply = 84;
  int dateGap = kDateGroupGap;
  int dateLabel = 0, preset = 132, fromPicker = 0, toLabel = 0, toPicker = 0;
};

int SearchGroupWidth(const RowWidths& w) {
  return (w.labelShown ? w.label + kGap : 0) + w.kind + w.edit + w.apply + 2 * kGap;
}

int DateGroupWidth(const RowWidths& w) {
  return w.dateGap + w.dateLabel + w.preset + w.fromPicker + w.toLabel + w.toPicker + 4 * kGap;
}

// The least width of each control that shrinks.
struct RowFloors {
  int edit = 90, preset = 92, kind = 84, label = 62, apply = 84;
  int dateGap = kDateGroupGap;
};

// The floors when the row does not fit otherwise: the date group as close as the controls
// within it.
RowFloors ClosedUp(RowFloors floors) {
  floors.dateGap = kGap;
  return floors;
}

// The search field's least width when nothing else keeps the dates shown: a short word.
constexpr int kSearchWordLeast = 70;

// The floors when nothing else keeps the dates shown, the search label already given way: a
// search field that shows a short word, whose text scrolls.
RowFloors LastResort(RowFloors floors) {
  floors.edit = std::min(floors.edit, kSearchWordLeast);
  return ClosedUp(floors);
}

// Before the search field goes below its least width: the search label gives its place to the
// dates, the search kind beside the field still saying what is searched.
RowWidths WithoutSearchLabel(RowWidths widths) {
  widths.labelShown = false;
  widths.label = 0;
  return widths;
}

// Takes up to (width - floor) of the excess from one control.
void Shrink(int& width, int floor, int& excess) {
  const int taken = std::clamp(width - floor, 0, std::max(excess, 0));
  width -= taken;
  excess -= taken;
}

// Shrinks the widths in the fixed order until the row fits; returns what still overflows.
// The search controls give way before the date preset; the date pickers keep their width:
// narrower, they would cut the date.
int FitRow(RowWidths& w, const RowFloors& floors, int available, bool withDates) {
  int excess = SearchGroupWidth(w) + (withDates ? DateGroupWidth(w) : 0) - available;
  Shrink(w.edit, floors.edit, excess);
  Shrink(w.kind, floors.kind, excess);
  Shrink(w.label, floors.label, excess);
  Shrink(w.apply, floors.apply, excess);
  if (withDates) Shrink(w.preset, floors.preset, excess);
  if (withDates) Shrink(w.dateGap, floors.dateGap, excess);
  return excess;
}

RowFloors FloorsOf(const PanelLayoutInput& input) {
  RowFloors floors;
  if (input.searchLabelLeast > 0) floors.label = input.searchLabelLeast;
  if (input.kindLeast > 0) floors.kind = input.kindLeast;
  if (input.applyLeast > 0) floors.apply = input.applyLeast;
  if (input.presetLeast > 0) floors.preset = input.presetLeast;
  return floors;
}

// The tree's width in a panel whose two columns share room pixels.
int TreeWidth(const PanelLayoutInput& input, int room) {
  const int least = input.treeLeast > 0 ? input.treeLeast : kTreeLeast;
  int tree = std::min(input.splitterX, room * 3 / 5);
  // Never wider than its rows need, also when the splitter was dragged.
  if (input.treeWanted > 0) tree = std::min(tree, std::max(input.treeWanted, least));
  if (!input.splitterDragged && input.listWanted > 0) {
    tree = std::min(tree, std::max(least, room - input.listWanted));
  }
  return std::max(0, std::min(tree, room * 3 / 5));
}

// Places the widths left to right from x.
FilterRow PlaceRow(const RowWidths& w, int x, int y, bool withDates) {
  FilterRow row;
  const auto next = [&](int width, int gapAfter) {
    const Rect placed{x, y, width, kRowHeight};
    x += width + gapAfter;
    return placed;
  };
  row.labelShown = w.labelShown;
  row.label = w.labelShown ? next(w.label, kGap) : Rect{x, y, 0, kRowHeight};
  row.kind = next(w.kind, kGap);
  row.edit = next(w.edit, kGap);
  row.apply = next(w.apply, 0);
  row.end = row.apply.right();
  row.dateShown = withDates;
  if (!withDates) return row;
  x += w.dateGap;
  row.dateLabel = next(w.dateLabel, kGap);
  row.preset = next(w.preset, kGap);
  row.fromPicker = next(w.fromPicker, kGap);
  row.toLabel = next(w.toLabel, kGap);
  row.toPicker = next(w.toPicker, 0);
  row.end = row.toPicker.right();
  return row;
}

}  // namespace

PanelArea ComputePanelArea(const PanelLayoutInput& input) {
  PanelArea area;
  area.top = input.listTop;
  area.right = input.client.width - 5;
  area.bottom = input.addButton ? input.addButton->y - 4 : input.listBottom + 16;
  if (area.top >= area.bottom) area.bottom = area.top + 24;
  return area;
}

PanelLayout LayoutExportPanel(const PanelLayoutInput& input) {
  PanelLayout layout;
  layout.area = ComputePanelArea(input);
  const PanelArea& a = layout.area;
  const int h = a.height();
  // A narrow panel shrinks the tree first: the list keeps at least two fifths of the width.
  const int splitterX = TreeWidth(input, a.right - a.left - 11);
  const int xs = a.left + splitterX;
  layout.tree = {a.left, a.top, splitterX, h};
  layout.splitter = {xs, a.top, 7, h};
  const int x1 = xs + 11;
  layout.list = {x1, a.top, std::max(120, a.right - x1), h};

  const int rowY = a.bottom + 4;
  // Where the row starts and how wide it may be when it ends at x2.
  const auto rowSpan = [&](int x2) {
    int rowStart = x1;
    if (x2 < xs + 947) {
      int buttonEdge = a.left;
      if (input.addButton && input.addButton->right() + 12 > a.left) {
        buttonEdge = input.addButton->right() + 12;
      }
      rowStart = std::max(std::min(x1, x2 - 936), buttonEdge);
    }
    return std::pair{rowStart, std::max(120, x2 - rowStart)};
  };
  const int countRoom = std::max(72, input.exportCountTextWidth + 24);
  const auto [rowStart, available] = rowSpan(std::max(xs + 211, a.right - countRoom));

  RowWidths widths;
  widths.dateLabel = std::max(46, input.dateLabelTextWidth + 10);
  widths.toLabel = std::max(14, input.toLabelTextWidth + 10);
  widths.fromPicker = widths.toPicker = input.pickerWidth;
  // A control whose text needs more than its designed width starts at its need.
  const RowFloors floors = FloorsOf(input);
  widths.label = std::max(widths.label, floors.label);
  widths.kind = std::max(widths.kind, floors.kind);
  widths.apply = std::max(widths.apply, floors.apply);
  widths.preset = std::max(widths.preset, floors.preset);
  RowWidths withDates = widths;
  const int overflow = FitRow(withDates, floors, available, true);
  if (overflow <= 0 && input.searchEditShown) {
    layout.filter = PlaceRow(withDates, rowStart, rowY, true);
  } else if (const auto [wideStart, wide] = rowSpan(a.right);
             input.countMayMove && input.searchEditShown &&
             (FitRow(withDates = widths, floors, wide, true) <= 0 ||
              FitRow(withDates = widths, ClosedUp(floors), wide, true) <= 0 ||
              FitRow(withDates = WithoutSearchLabel(widths), ClosedUp(floors), wide, true) <= 0 ||
              FitRow(withDates = WithoutSearchLabel(widths), LastResort(floors), wide, true) <= 0)) {
    // The dates fit where the count stood: the count goes to the options' title row.
    layout.filter = PlaceRow(withDates, wideStart, rowY, true);
    layout.countWithOptions = true;
    return layout;
  } else {
    RowWidths searchOnly = widths;
    FitRow(searchOnly, floors, available, false);
    layout.filter = PlaceRow(searchOnly, rowStart, rowY, false);
  }

  const int countX = std::max(layout.filter.end + 12, a.right - 200);
  layout.exportCount = {countX, rowY, std::max(60, a.right - countX - 8), kRowHeight};
  return layout;
}

int PickerWidth(int idealWidth, int shortDateTextWidth, int edgeWidth, int checkWidth,
                int scrollBarWidth) {
  const int fromText = shortDateTextWidth + 4 * edgeWidth + checkWidth + scrollBarWidth + 14;
  return std::clamp(std::max(idealWidth, fromText), 96, 240);
}

Rect SplitterHitRect(const PanelLayout& layout) {
  const Rect& s = layout.splitter;
  return {s.x - 2, s.y, s.width + 4, s.height};
}

int DraggedSplitterX(int splitterAtPress, int mouseXAtPress, int mouseX, int least) {
  return std::clamp(splitterAtPress + (mouseX - mouseXAtPress), least > 0 ? least : kTreeLeast, 1680);
}

}  // namespace window_layout
