/*
 * Computes the main window's control rectangles from a fixed design of 840 by 640. Each template
 * control's rectangle and its gaps to the design's right and bottom edges are captured, then
 * placed again for the real client size according to its anchor. The Widen helpers then adjust
 * that placed map in place for text and button widths, shifting neighbours so the bottom rows
 * still fit. The remaining helpers size the first window against the screen, size scrolled
 * content, choose a scroll origin that shows a control, and lay out the tab beside the picture
 * area.
 */
#include "shell/window/main_window_layout.h"

#include <algorithm>

#include "shell/window/window_ids.h"

namespace window_layout {

namespace ids = window_ids;

Size TemplateClientSize() { return {840, 640}; }

// Built once on first call. Every id here needs an anchor in AnchorOf, since LayoutMainWindow
// calls value() on it.
const std::vector<TemplateControl>& MainWindowTemplate() {
  static const std::vector<TemplateControl> controls = {
      {ids::kViewThumbnails, {656, 6, 30, 28}},
      {ids::kViewSmallIcons, {692, 6, 30, 28}},
      {ids::kViewDetails, {728, 6, 30, 28}},
      {ids::kViewList, {764, 6, 30, 28}},
      {ids::kViewIcons, {800, 6, 30, 28}},
      {ids::kList, {8, 40, 824, 236}},
      {ids::kAddFiles, {8, 284, 120, 32}},
      {ids::kAddFolder, {134, 284, 120, 32}},
      {ids::kRemoveSelected, {260, 284, 120, 32}},
      {ids::kRemoveAll, {386, 284, 120, 32}},
      {ids::kExportCount, {520, 284, 312, 32}},
      {ids::kPictureArea, {8, 324, 400, 250}},
      {ids::kTab, {416, 324, 416, 250}},
      {ids::kUseFolderStructure, {8, 578, 220, 22}},
      {ids::kDestinationLabel, {8, 604, 84, 28}},
      {ids::kDestination, {96, 604, 220, 28}},
      {ids::kBrowse, {320, 602, 36, 32}},
      {ids::kStatusText, {362, 608, 200, 24}},
      {ids::kProgress, {566, 610, 80, 20}},
      {ids::kOptions, {652, 602, 86, 32}},
      {ids::kStart, {744, 602, 88, 32}},
  };
  return controls;
}

// Ids not listed yield nullopt.
std::optional<Anchor> AnchorOf(int controlId) {
  switch (controlId) {
    case ids::kAddFiles:
    case ids::kAddFolder:
    case ids::kRemoveSelected:
    case ids::kRemoveAll:
    case ids::kPictureArea:
    case ids::kUseFolderStructure:
    case ids::kDestinationLabel:
      return Anchor::kBottomLeft;
    case ids::kDestination:
    case ids::kExportCount:
    case ids::kTab:
      return Anchor::kBottomStretch;
    case ids::kOptions:
    case ids::kBrowse:
    case ids::kStart:
    case ids::kProgress:
    case ids::kStatusText:
      return Anchor::kBottomRight;
    case ids::kViewThumbnails:
    case ids::kViewIcons:
    case ids::kViewSmallIcons:
    case ids::kViewList:
    case ids::kViewDetails:
      return Anchor::kTopRight;
    case ids::kList:
      return Anchor::kStretchBoth;
    default:
      return std::nullopt;
  }
}

// Gaps are measured against the design's client size. Start at x 744, width 88, in 840 gives a
// right gap of 8; at y 602, height 32, in 640 it gives a bottom gap of 6.
CapturedControl CaptureControl(const Rect& rect, Size client) {
  return {rect, client.width - rect.right(), client.height - rect.bottom()};
}

// Bottom and right anchors keep the captured gaps. Stretching anchors keep the left and top edges
// and fill up to the gap. Start in a 1000 by 700 client lands at x 1000-8-88 = 904, y 700-6-32 =
// 662.
Rect AnchorControl(const CapturedControl& captured, Anchor anchor, Size client) {
  const Rect& r = captured.rect;
  const int bottomAligned = client.height - captured.bottomGap - r.height;
  const int rightAligned = client.width - captured.rightGap - r.width;
  switch (anchor) {
    case Anchor::kBottomLeft:
      return {r.x, bottomAligned, r.width, r.height};
    case Anchor::kBottomStretch:
      return {r.x, bottomAligned, client.width - captured.rightGap - r.x, r.height};
    case Anchor::kBottomRight:
      return {rightAligned, bottomAligned, r.width, r.height};
    case Anchor::kTopRight:
      return {rightAligned, r.y, r.width, r.height};
    case Anchor::kStretchBoth:
      return {r.x, r.y, client.width - captured.rightGap - r.x,
              client.height - captured.bottomGap - r.y};
  }
  // Reached only for an Anchor value outside the five cases.
  return r;
}

std::map<int, Rect> LayoutMainWindow(Size client) {
  std::map<int, Rect> placed;
  for (const TemplateControl& control : MainWindowTemplate()) {
    const CapturedControl captured = CaptureControl(control.rect, TemplateClientSize());
    // value() throws bad_optional_access for a template id that AnchorOf does not know.
    placed[control.id] = AnchorControl(captured, AnchorOf(control.id).value(), client);
  }
  return placed;
}

// The label grows to the text width and the follower shifts right and shrinks by the same amount,
// never below 0. Label 84 wide with text 100 gives more 16, so the follower goes from x 96 to 112
// and from width 220 to 204.
void WidenLabel(std::map<int, Rect>& placed, int labelId, int followerId, int textWidth) {
  const auto label = placed.find(labelId);
  const auto follower = placed.find(followerId);
  if (label == placed.end() || follower == placed.end()) return;
  const int more = textWidth - label->second.width;
  if (more <= 0) return;
  label->second.width = textWidth;
  follower->second.x += more;
  follower->second.width = std::max(0, follower->second.width - more);
}

void WidenButtons(std::map<int, Rect>& placed, const std::map<int, int>& needs) {
  // What the placed button takes more; 0 for a button neither placed nor named.
  const auto grow = [&](int id) {
    const auto button = placed.find(id);
    const auto need = needs.find(id);
    if (button == placed.end() || need == needs.end()) return 0;
    const int more = std::max(0, need->second - button->second.width);
    button->second.width += more;
    return more;
  };
  // Left row: each button moves right by the total growth of the buttons before it.
  int movedRight = 0;
  for (int id : {ids::kAddFiles, ids::kAddFolder, ids::kRemoveSelected, ids::kRemoveAll}) {
    if (placed.count(id) != 0) placed[id].x += movedRight;
    movedRight += grow(id);
  }
  int movedLeft = 0;
  // Start grows and moves left by its own growth; Options moves left by both. Start needing 100
  // grows 12, x 744 to 732. Options needing 90 grows 4 and moves 16.
  for (int id : {ids::kStart, ids::kOptions}) {
    movedLeft += grow(id);
    if (placed.count(id) != 0) placed[id].x -= movedLeft;
  }
  // The controls between the destination and Options move left by the total, and the field shrinks
  // by it, not below 0.
  for (int id : {ids::kProgress, ids::kStatusText, ids::kBrowse}) {
    if (placed.count(id) != 0) placed[id].x -= movedLeft;
  }
  if (const auto field = placed.find(ids::kDestination); field != placed.end()) {
    field->second.width = std::max(0, field->second.width - movedLeft);
  }
}

void WidenProgressBar(std::map<int, Rect>& placed, int minWidth) {
  const auto bar = placed.find(ids::kProgress);
  const auto status = placed.find(ids::kStatusText);
  const auto browse = placed.find(ids::kBrowse);
  const auto field = placed.find(ids::kDestination);
  if (bar == placed.end() || status == placed.end() || browse == placed.end() ||
      field == placed.end()) {
    return;
  }
  // Space comes first from the field's width beyond its design width, then from the status text.
  // Bar 80 with minimum 120 wants 40; a field of 300 against its designed 220 gives all 40.
  const int wanted = minWidth - bar->second.width;
  if (wanted <= 0) return;
  int designedField = 0;
  for (const TemplateControl& control : MainWindowTemplate()) {
    if (control.id == ids::kDestination) designedField = control.rect.width;
  }
  const int fromField = std::clamp(field->second.width - designedField, 0, wanted);
  const int fromStatus = std::clamp(wanted - fromField, 0, status->second.width);
  field->second.width -= fromField;
  browse->second.x -= fromField;
  status->second.x -= fromField;
  status->second.width -= fromStatus;
  // Browse and status move only by what the field gave. The bar moves and grows by both shares.
  bar->second.x -= fromField + fromStatus;
  bar->second.width += fromField + fromStatus;
}

void WidenStatusText(std::map<int, Rect>& placed, int textWidth, int leastField) {
  const auto status = placed.find(ids::kStatusText);
  const auto browse = placed.find(ids::kBrowse);
  const auto field = placed.find(ids::kDestination);
  if (status == placed.end() || browse == placed.end() || field == placed.end()) return;
  // A negative want takes nothing, and the field keeps at least leastField. Status 200 with text
  // 260 wants 60; a field of 250 with least 200 gives 50.
  const int wanted = textWidth - status->second.width;
  const int taken = std::clamp(wanted, 0, std::max(0, field->second.width - leastField));
  field->second.width -= taken;
  browse->second.x -= taken;
  status->second.x -= taken;
  status->second.width += taken;
}

Size InitialClientSize() {
  const Size designed = TemplateClientSize();
  // 840 * 145 / 100 = 1218 wide and 640 + 30 = 670 high.
  return {designed.width * 145 / 100, designed.height + 30};
}

WindowSizes FitWindowToScreen(Size designedInitial, Size designedMinimum, Size workArea) {
  // A non-positive work area leaves both designed sizes unchanged.
  if (workArea.width <= 0 || workArea.height <= 0) return {designedInitial, designedMinimum};
  const auto cut = [&workArea](Size size) {
    return Size{std::min(size.width, workArea.width), std::min(size.height, workArea.height)};
  };
  Size minimum = designedMinimum;
  // A minimum side larger than the work area drops to half that area. The initial size is only cut
  // down to it.
  if (minimum.width > workArea.width) minimum.width = workArea.width / 2;
  if (minimum.height > workArea.height) minimum.height = workArea.height / 2;
  return {cut(designedInitial), minimum};
}

// Each scroll bar takes room that may bring the other. View 500x400, least 600x300, bars 17x17:
// down is false, across 600 > 500 is true, then down 300 > 383 stays false, giving 600x383.
Size ScrolledContentSize(Size view, Size least, Size scrollBars) {
  bool down = least.height > view.height;
  const bool across = least.width > view.width - (down ? scrollBars.width : 0);
  if (across) down = least.height > view.height - scrollBars.height;
  return {std::max(least.width, view.width - (down ? scrollBars.width : 0)),
          std::max(least.height, view.height - (across ? scrollBars.height : 0))};
}

// Per axis: a control starting before the view, or longer than it, is scrolled to its start. One
// ending past the view is scrolled until its end aligns. Origin 0, view 400, control at 350 with
// length 100 gives 50.
Point ScrollToShow(Point origin, Size view, const Rect& control) {
  const auto axis = [](int start, int length, int from, int extent) {
    if (from < start || extent > length) return from;
    if (from + extent > start + length) return from + extent - length;
    return start;
  };
  return {axis(origin.x, view.width, control.x, control.width),
          axis(origin.y, view.height, control.y, control.height)};
}

// The tab width is 38% of the client, clamped to 480..560, set 5 from the right, top aligned with
// the picture area. Client 1218x670 with the area at y 324 and x 8 gives width 480, left 733,
// height 181 and picture width 717. A height or picture width of 80 or less keeps the given value.
PreviewPane LayoutPreviewPane(Size client, const Rect& tab, const Rect& pictureArea) {
  PreviewPane pane{tab, pictureArea};
  const int tabWidth = std::clamp(client.width * 38 / 100, 480, 560);
  const int tabLeft = client.width - tabWidth - 5;
  const int tabHeight = client.height - pictureArea.y - 165;
  if (tabHeight > 80) pane.tab = {tabLeft, pictureArea.y, tabWidth, tabHeight};
  const int pictureWidth = tabLeft - 8 - pictureArea.x;
  if (pictureWidth > 80) pane.pictureArea.width = pictureWidth;
  return pane;
}

}  // namespace window_layout
