#include <gtest/gtest.h>

#include "shell/window/export_options_layout.h"
#include "shell/window/export_panel_layout.h"
#include "shell/window/main_window_layout.h"
#include "shell/window/message_columns.h"
#include "shell/window/window_ids.h"

namespace {

using namespace window_layout;
namespace ids = window_ids;

TEST(MainWindowLayoutTest, TemplateSizeGivesTheTemplate) {
  const auto placed = LayoutMainWindow(TemplateClientSize());
  for (const TemplateControl& control : MainWindowTemplate()) {
    EXPECT_EQ(placed.at(control.id), control.rect) << control.id;
  }
}

TEST(MainWindowLayoutTest, EachAnchorFollowsItsEdges) {
  // The template grown by 400 x 300.
  const Size grown{TemplateClientSize().width + 400, TemplateClientSize().height + 300};
  const auto placed = LayoutMainWindow(grown);
  struct Case {
    int id;
    Rect expected;
  };
  const Case cases[] = {
      {ids::kAddFiles, {8, 584, 120, 32}},          // bottom-left
      {ids::kDestination, {96, 904, 620, 28}},      // stretches right
      {ids::kStart, {1144, 902, 88, 32}},           // bottom-right
      {ids::kViewThumbnails, {1056, 6, 30, 28}},    // top-right
      {ids::kList, {8, 40, 1224, 536}},             // both ways
  };
  for (const Case& c : cases) EXPECT_EQ(placed.at(c.id), c.expected) << c.id;
}

TEST(MainWindowLayoutTest, EveryTemplateControlHasAnAnchor) {
  for (const TemplateControl& control : MainWindowTemplate()) {
    EXPECT_TRUE(AnchorOf(control.id).has_value()) << control.id;
  }
  EXPECT_FALSE(AnchorOf(ids::kFolderTree).has_value());
}

TEST(MainWindowLayoutTest, FirstSizeIsWiderTemplate) {
  EXPECT_EQ(InitialClientSize(), (Size{1218, 670}));
  EXPECT_GE(InitialClientSize().width, kMinimumWindowSize.width);
}

TEST(MainWindowLayoutTest, PreviewPaneClampsTheTab) {
  const Rect picture{8, 324, 400, 250};
  PreviewPane pane = LayoutPreviewPane({1000, 700}, {}, picture);
  EXPECT_EQ(pane.tab, (Rect{515, 324, 480, 211}));  // 38 % is below 480
  EXPECT_EQ(pane.pictureArea, (Rect{8, 324, 499, 250}));
  pane = LayoutPreviewPane({2000, 700}, {}, picture);
  EXPECT_EQ(pane.tab.width, 560);
  // Too low for the tab: it keeps its rectangle.
  const Rect oldTab{1, 2, 3, 4};
  EXPECT_EQ(LayoutPreviewPane({1000, 500}, oldTab, picture).tab, oldTab);
}

PanelLayoutInput PanelAt(int width) {
  PanelLayoutInput input;
  input.client = {width, 670};
  input.listTop = 40;
  input.addButton = Rect{8, 314, 120, 32};
  input.dateLabelTextWidth = 30;
  input.toLabelTextWidth = 6;
  input.pickerWidth = 120;
  return input;
}

TEST(ExportPanelLayoutTest, TreeSplitterAndListShareThePanel) {
  const PanelLayout layout = LayoutExportPanel(PanelAt(1600));
  EXPECT_EQ(layout.tree, (Rect{5, 40, 600, 270}));
  EXPECT_EQ(layout.splitter, (Rect{605, 40, 7, 270}));
  EXPECT_EQ(layout.list, (Rect{616, 40, 979, 270}));
  EXPECT_EQ(layout.filter.label.y, 314);
  EXPECT_TRUE(layout.filter.dateShown);
  // Less than 947 pixels right of the splitter: the row starts at most 936 left of its end.
  EXPECT_EQ(layout.filter.label.x, 1523 - 936);
  EXPECT_EQ(layout.filter.toPicker.right(), layout.filter.end);
  EXPECT_EQ(layout.exportCount.x, std::max(layout.filter.end + 12, 1595 - 200));
}

TEST(ExportPanelLayoutTest, NarrowWindowHidesDatesButKeepsSearch) {
  const PanelLayout wide = LayoutExportPanel(PanelAt(1400));
  EXPECT_TRUE(wide.filter.dateShown);
  PanelLayoutInput narrow = PanelAt(800);
  narrow.splitterX = 420;
  const PanelLayout layout = LayoutExportPanel(narrow);
  EXPECT_FALSE(layout.filter.dateShown);
  EXPECT_GE(layout.filter.edit.width, 90);
  EXPECT_GT(layout.filter.label.x, 128);  // right of the Open button
  EXPECT_EQ(layout.filter.end, layout.filter.apply.right());
  // A small screen: the tree gives way, the list keeps two fifths and ends inside the panel.
  for (int width : {640, 683}) {
    const PanelLayout small = LayoutExportPanel(PanelAt(width));
    EXPECT_LE(small.list.right(), width - 5) << width;
    EXPECT_GE(small.list.width * 5, (width - 21) * 2) << width;
    EXPECT_LT(small.tree.width, 600) << width;
  }
}

TEST(ExportPanelLayoutTest, SqueezedRowShrinksInOrderToItsFloors) {
  // Just too narrow for the full row: only the edit gives way.
  PanelLayoutInput input = PanelAt(1600);
  const PanelLayout full = LayoutExportPanel(input);
  input.splitterX = 1600 - 5 - 72 - 11 - (full.filter.end - full.filter.label.x) + 20 - 5;
  const PanelLayout squeezed = LayoutExportPanel(input);
  EXPECT_TRUE(squeezed.filter.dateShown);
  EXPECT_LT(squeezed.filter.edit.width, 180);
  EXPECT_EQ(squeezed.filter.preset.width, 132);
}

TEST(ExportPanelLayoutTest, DatePickersAreShownWholeOrNotAtAll) {
  bool anyShown = false;
  bool anyHidden = false;
  for (int width = 640; width <= 1920; width += 8) {
    for (int splitterX : {420, 600}) {
      PanelLayoutInput input = PanelAt(width);
      input.splitterX = splitterX;
      input.pickerWidth = 125;
      const PanelLayout layout = LayoutExportPanel(input);
      anyShown |= layout.filter.dateShown;
      anyHidden |= !layout.filter.dateShown;
      if (!layout.filter.dateShown) continue;
      EXPECT_EQ(layout.filter.fromPicker.width, 125) << width << " " << splitterX;
      EXPECT_EQ(layout.filter.toPicker.width, 125) << width << " " << splitterX;
      EXPECT_LE(layout.filter.end, layout.area.right) << width << " " << splitterX;
    }
  }
  EXPECT_TRUE(anyShown);
  EXPECT_TRUE(anyHidden);
}

TEST(ExportPanelLayoutTest, PanelWithoutRoomKeepsMinimumHeight) {
  PanelLayoutInput input = PanelAt(1600);
  input.addButton = Rect{8, 30, 120, 32};
  EXPECT_EQ(ComputePanelArea(input).height(), 24);
  input.addButton.reset();
  input.listBottom = 300;
  EXPECT_EQ(ComputePanelArea(input).bottom, 316);
}

TEST(ExportPanelLayoutTest, ExportCountKeepsRoomForItsText) {
  PanelLayoutInput input = PanelAt(1218);
  input.exportCountTextWidth = 150;
  const PanelLayout layout = LayoutExportPanel(input);
  EXPECT_GE(layout.exportCount.width, 150);
  EXPECT_LE(layout.exportCount.right(), 1213);
  EXPECT_GT(layout.exportCount.x, layout.filter.end);
}

TEST(ExportPanelLayoutTest, SplitterDragAndHit) {
  EXPECT_EQ(DraggedSplitterX(600, 700, 750), 650);
  EXPECT_EQ(DraggedSplitterX(600, 700, 100), kTreeLeast);
  EXPECT_EQ(DraggedSplitterX(600, 700, 2700), 1680);
  EXPECT_EQ(DraggedSplitterX(600, 700, 100, 230), 230);
  const PanelLayout layout = LayoutExportPanel(PanelAt(1600));
  EXPECT_EQ(SplitterHitRect(layout), (Rect{603, 40, 11, 270}));
}

TEST(ExportPanelLayoutTest, PickerWidthBounds) {
  EXPECT_EQ(PickerWidth(0, 10, 1, 1, 1), 96);
  EXPECT_EQ(PickerWidth(500, 10, 1, 1, 1), 240);
  EXPECT_EQ(PickerWidth(100, 80, 2, 16, 14), 132);
}

TEST(ExportPanelLayoutTest, TheTreeTakesWhatItsRowsNeedAndGivesWayToTheList) {
  const int listWanted = 850;
  struct Case {
    int width, treeWanted;
    bool dragged;
    int tree;
    int splitterX = 600, treeLeast = 0;
  };
  const Case cases[] = {
      {1218, 330, false, 330},                        // the rows' need, the list keeps the rest
      {1218, 500, false, 1218 - 10 - 11 - listWanted},  // the list's columns come first
      {1024, 330, false, kTreeLeast},                 // a small screen: down to the least
      {1024, 330, false, 230, 600, 230},              // the least that shows every row's start
      {1600, 0, false, 600},                          // nothing known: the splitter's place
      {1024, 330, true, 330},                         // dragged wide: no more than the rows need
      {1024, 330, true, 250, 250},                    // dragged narrower: the list takes the rest
      {1024, 900, true, 601, 900},                    // 3/5 of the 1003 pixels at most
  };
  for (const Case& c : cases) {
    PanelLayoutInput input = PanelAt(c.width);
    input.treeWanted = c.treeWanted;
    input.listWanted = c.treeWanted > 0 ? listWanted : 0;
    input.splitterDragged = c.dragged;
    input.splitterX = c.splitterX;
    input.treeLeast = c.treeLeast;
    const PanelLayout layout = LayoutExportPanel(input);
    EXPECT_EQ(layout.tree.width, c.tree) << c.width << " " << c.treeWanted;
    EXPECT_EQ(layout.list.right(), c.width - 5) << c.width;
  }
}

TEST(ExportPanelLayoutTest, SearchControlsGiveWayBeforeTheDatesAndTheCountMakesRoom) {
  PanelLayoutInput input = PanelAt(1024);
  input.splitterX = 160;
  input.pickerWidth = 125;
  input.searchLabelLeast = 66;
  input.kindLeast = 110;
  input.applyLeast = 80;
  input.presetLeast = 120;
  input.exportCountTextWidth = 140;
  // With the count beside the filters the dates do not fit; shrunk to their least widths, the
  // search controls leave room for them where the count stood.
  const PanelLayout kept = LayoutExportPanel(input);
  EXPECT_FALSE(kept.filter.dateShown);
  input.countMayMove = true;
  const PanelLayout moved = LayoutExportPanel(input);
  ASSERT_TRUE(moved.filter.dateShown);
  EXPECT_TRUE(moved.countWithOptions);
  EXPECT_LT(moved.filter.edit.width, 180);  // the search gave way first
  EXPECT_GE(moved.filter.label.width, 66);
  EXPECT_GE(moved.filter.kind.width, 110);
  EXPECT_EQ(moved.filter.fromPicker.width, 125);
  EXPECT_LE(moved.filter.end, moved.area.right);
  // A longer date preset: the date group closes up and the search label gives its place before
  // the search field goes below its least width, and it goes down to a short word before the
  // dates are hidden.
  struct Case {
    int presetLeast;
    bool dateShown;
    bool labelShown;
    int editLeast;
  };
  for (const Case c : {Case{150, true, true, 90}, Case{173, true, true, 90}, Case{174, true, false, 90},
                       Case{245, true, false, 90}, Case{246, true, false, 70}, Case{265, true, false, 70},
                       Case{266, false, true, 90}}) {
    PanelLayoutInput longer = input;
    longer.presetLeast = c.presetLeast;
    const PanelLayout layout = LayoutExportPanel(longer);
    EXPECT_EQ(layout.filter.dateShown, c.dateShown) << c.presetLeast;
    EXPECT_EQ(layout.filter.labelShown, c.labelShown) << c.presetLeast;
    if (!c.labelShown) {
      EXPECT_EQ(layout.filter.kind.x, layout.filter.label.x) << c.presetLeast;
    }
    EXPECT_GE(layout.filter.edit.width, c.editLeast) << c.presetLeast;
    EXPECT_GE(layout.filter.kind.width, 110) << c.presetLeast;
    if (c.dateShown) {
      EXPECT_EQ(layout.filter.preset.width, c.presetLeast);
      EXPECT_LE(layout.filter.end, layout.area.right) << c.presetLeast;
    }
  }
  // No control below its least width, even where that is more than designed.
  input.kindLeast = 150;
  input.pickerWidth = 240;
  const PanelLayout wide = LayoutExportPanel(input);
  EXPECT_GE(wide.filter.kind.width, 150);
  EXPECT_FALSE(wide.filter.dateShown);
}

TEST(ExportOptionsLayoutTest, ColumnsKeepTheirControlsLeastWidthsAndThePreviewGivesWay) {
  OptionsLayoutInput input;
  input.client = {1024, 550};
  input.addButton = Rect{8, 240, 120, 32};
  input.panelBottom = 236;
  input.bottomRowTop = 512;
  input.textHeight = 17;
  input.least = {250, 80, 100, 110, 290, 120, 150, 150, 20};
  const OptionsLayout o = LayoutExportOptions(input);
  EXPECT_GE(o.modeFolders.width, 250);
  EXPECT_GE(o.dedup.width, 290);
  EXPECT_EQ(o.layoutLabel.width, 120);  // the label's own width: never wrapped
  EXPECT_GE(o.layoutCombo.width, 150);
  EXPECT_GE(o.skipSmall.width, 150);
  EXPECT_GE(o.kbLabel.width, 20);
  EXPECT_LE(o.kbLabel.right(), 1024 - 8);
  EXPECT_GE(o.previewHost.width, kPreviewLeast);
  EXPECT_LE(o.previewHost.right() + 14, o.title.x);
  EXPECT_LE(o.leastWidth, 1024);
  // Too little room below the Open row: the row goes up as far as the options need, and the
  // tree and list keep their least height.
  const OptionsFit fit = FitOptionsBelowOpenRow(input, *input.addButton, 6);
  EXPECT_LT(fit.openTop, 240);
  EXPECT_EQ(fit.overflow, 0);
  input.addButton->y = fit.openTop;
  input.panelBottom = fit.openTop - 4;
  EXPECT_LE(LayoutExportOptions(input).bottom, 512 - 8);
  input.bottomRowTop = 300;
  const OptionsFit squeezed = FitOptionsBelowOpenRow(input, *input.addButton, 6);
  EXPECT_EQ(squeezed.openTop, 6 + kPanelLeastHeight + 4);
  EXPECT_GT(squeezed.overflow, 0);
}

TEST(ExportOptionsLayoutTest, PreviewThenTwoColumnsBetweenButtonsAndBottomRow) {
  OptionsLayoutInput input;
  input.client = {1218, 670};
  input.panelBottom = 310;
  input.addButton = Rect{8, 314, 120, 32};
  input.bottomRowTop = 632;
  input.textHeight = 16;
  const OptionsLayout o = LayoutExportOptions(input);
  EXPECT_EQ(o.previewHost, (Rect{16, 354, 460, 270}));
  EXPECT_EQ(o.title.x, 16 + 460 + 14);
  EXPECT_EQ(o.onlyWithAttach.y, o.modeFolders.y);
  EXPECT_GT(o.onlyWithAttach.x, o.modeFolders.right());
  // Top to bottom in each column, and inside the client area.
  const Rect first[] = {o.title, o.modeFolders, o.modeMessages, o.extLabel, o.extAll,
                        o.extPdf, o.extXls, o.extZip, o.extMore};
  const Rect second[] = {o.onlyWithAttach, o.layoutCombo, o.namingCombo, o.inlineBox,
                         o.skipSmall, o.dedup, o.overwrite, o.csv};
  for (const auto& column : {std::vector<Rect>(std::begin(first), std::end(first)),
                             std::vector<Rect>(std::begin(second), std::end(second))}) {
    for (std::size_t i = 1; i < column.size(); ++i) {
      EXPECT_GE(column[i].y, column[i - 1].bottom()) << i;
    }
  }
  EXPECT_LE(o.csv.bottom(), 632);
  EXPECT_LE(o.kbLabel.right(), 1218 - 8);
}

TEST(ExportOptionsLayoutTest, TallToolkitControlsPushTheirRowsDown) {
  OptionsLayoutInput input;
  input.client = {1218, 670};
  input.panelBottom = 310;
  input.textHeight = 16;
  const OptionsLayout plain = LayoutExportOptions(input);
  input.comboHeight = 34;
  input.editHeight = 34;
  const OptionsLayout tall = LayoutExportOptions(input);
  EXPECT_EQ(tall.layoutCombo.height, 34);
  EXPECT_EQ(tall.layoutLabel.height, 34);
  EXPECT_EQ(tall.skipSmallKb.height, 34);
  EXPECT_GE(tall.dedup.y, tall.skipSmallKb.bottom());
  EXPECT_GT(tall.csv.y, plain.csv.y);
}

}  // namespace

namespace {

TEST(FitMessageColumns, ColumnsFillTheListWithoutOverflowDownToTheMinimum) {
  const FixedColumnWidths fixed{130, 80, 90};
  // From a list beside the tree on a 1280-pixel screen up to a wide one.
  for (int width : {481, 577, 650, 1000, 1700}) {
    const auto widths = FitMessageColumns(width, fixed);
    int sum = 0;
    for (int column : widths) sum += column;
    EXPECT_EQ(sum, width) << width;
    EXPECT_GE(widths[kColSubject], widths[kColFrom]) << width;
    EXPECT_EQ(widths[kColDate], 130);
    EXPECT_EQ(widths[kColSize], 80);
    EXPECT_EQ(widths[kColAttachments], 90);
  }
  // A list beside the tree of a 1218-pixel window: the subject gets its room first.
  const auto beside = FitMessageColumns(590, fixed);
  EXPECT_EQ(beside[kColSubject], 590 - 300 - 2 * kMinimumTextColumn);
  EXPECT_EQ(beside[kColFrom], kMinimumTextColumn);
  // Wide: the subject keeps at least half of what the text columns share.
  const auto wide = FitMessageColumns(1700, fixed);
  EXPECT_EQ(wide[kColSubject], 700);
  EXPECT_EQ(wide[kColFrom], 350);
  // Too narrow for every column: the text columns keep their minimum.
  const auto narrow = FitMessageColumns(200, fixed);
  for (int column : {kColSubject, kColFrom, kColTo}) EXPECT_EQ(narrow[column], kMinimumTextColumn);
}

TEST(FitMessageColumns, TextColumnsAreAtLeastAsWideAsTheirTitles) {
  FixedColumnWidths fixed{130, 80, 90};
  fixed.fromTitle = 88;
  fixed.toTitle = 102;
  for (int width : {400, 590, 700, 1000}) {
    const auto widths = FitMessageColumns(width, fixed);
    EXPECT_GE(widths[kColFrom], 88) << width;
    EXPECT_GE(widths[kColTo], 102) << width;
    int sum = 0;
    for (int column : widths) sum += column;
    if (width - 300 >= kMinimumTextColumn + 88 + 102) EXPECT_EQ(sum, width) << width;
  }
  // The subject gives way to the titles beside it, the sender and the recipients keep theirs.
  const auto beside = FitMessageColumns(590, fixed);
  EXPECT_EQ(beside[kColSubject], 590 - 300 - 88 - 102);
  // A long subject title holds against the subject's giving way.
  fixed.subjectTitle = 150;
  EXPECT_EQ(FitMessageColumns(590, fixed)[kColSubject], 150);
  EXPECT_EQ(WantedListWidth(fixed), 130 + 80 + 90 + 300 + kWantedAddressColumn + kWantedAddressColumn);
  fixed.fromTitle = 140;
  EXPECT_EQ(WantedListWidth(fixed), 130 + 80 + 90 + 300 + 140 + kWantedAddressColumn);
}

TEST(ScrolledContentSize, AScrollBarTakesRoomOnlyWhenItShows) {
  const Size bars{12, 10};
  // Fits: the content fills the view, no bar.
  EXPECT_EQ(ScrolledContentSize({1000, 600}, {640, 500}, bars), (Size{1000, 600}));
  // Too tall: the vertical bar takes its width, and the content stays as wide as the rest.
  EXPECT_EQ(ScrolledContentSize({1000, 500}, {640, 560}, bars), (Size{988, 560}));
  // Too tall, and the bar's room makes it too wide: both bars.
  EXPECT_EQ(ScrolledContentSize({645, 500}, {640, 560}, bars), (Size{640, 560}));
  // Too wide only: the horizontal bar takes its height.
  EXPECT_EQ(ScrolledContentSize({600, 600}, {640, 500}, bars), (Size{640, 590}));
  // Too wide, and the bar's room makes it too tall too.
  EXPECT_EQ(ScrolledContentSize({600, 505}, {640, 500}, bars), (Size{640, 500}));
}

TEST(ScrollToShow, MovesTheViewAsLittleAsItTakesToShowAControl) {
  using window_layout::Point;
  using window_layout::Rect;
  const window_layout::Size view{600, 300};
  struct Case {
    const char* name;
    Point origin;
    Rect control;
    Point expected;
  };
  const Case cases[] = {
      {"shown whole: unchanged", {0, 100}, {20, 150, 100, 30}, {0, 100}},
      {"below: its bottom at the view's bottom", {0, 0}, {20, 480, 100, 30}, {0, 210}},
      {"above: its top at the view's top", {0, 400}, {20, 120, 100, 30}, {0, 120}},
      {"to the right", {0, 0}, {900, 10, 200, 30}, {500, 0}},
      {"to the left", {500, 0}, {8, 10, 100, 30}, {8, 0}},
      {"taller than the view: its top", {0, 0}, {20, 200, 100, 500}, {0, 200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_layout::ScrollToShow(c.origin, view, c.control), c.expected) << c.name;
  }
}

TEST(WidenLabel, ALabelTakesTheWidthOfItsTextAndTheFieldBesideItMakesRoom) {
  using window_layout::Rect;
  std::map<int, Rect> placed = {{1, {8, 600, 84, 28}}, {2, {96, 600, 220, 28}}};
  window_layout::WidenLabel(placed, 1, 2, 70);  // the text fits: nothing moves
  EXPECT_EQ(placed[1], (Rect{8, 600, 84, 28}));
  EXPECT_EQ(placed[2], (Rect{96, 600, 220, 28}));
  window_layout::WidenLabel(placed, 1, 2, 110);
  EXPECT_EQ(placed[1], (Rect{8, 600, 110, 28}));
  EXPECT_EQ(placed[2], (Rect{122, 600, 194, 28}));
  EXPECT_EQ(placed[2].right(), 316);
}

TEST(WidenButtons, ButtonsTakeTheirTextsWidthsAndTheirRowsMakeRoom) {
  using window_layout::Rect;
  const auto template840 = LayoutMainWindow(TemplateClientSize());
  // Texts that fit change nothing.
  auto placed = template840;
  WidenButtons(placed, {{ids::kAddFiles, 100}, {ids::kOptions, 80}, {ids::kStart, 88}});
  EXPECT_EQ(placed, template840);
  // Open grows to the right and the buttons after it move on; Start and Options grow to the
  // left, keeping Start's right edge, and the row left of them moves out of the field.
  WidenButtons(placed, {{ids::kAddFiles, 150}, {ids::kAddFolder, 130}, {ids::kOptions, 100}, {ids::kStart, 98}});
  EXPECT_EQ(placed[ids::kAddFiles], (Rect{8, 284, 150, 32}));
  EXPECT_EQ(placed[ids::kAddFolder], (Rect{164, 284, 130, 32}));
  EXPECT_EQ(placed[ids::kRemoveSelected], (Rect{300, 284, 120, 32}));
  EXPECT_EQ(placed[ids::kStart], (Rect{734, 602, 98, 32}));
  EXPECT_EQ(placed[ids::kOptions], (Rect{628, 602, 100, 32}));
  for (int id : {ids::kProgress, ids::kStatusText, ids::kBrowse}) {
    EXPECT_EQ(placed[id].x, template840.at(id).x - 24) << id;
  }
  EXPECT_EQ(placed[ids::kDestination].width, template840.at(ids::kDestination).width - 24);
  EXPECT_EQ(placed[ids::kBrowse].x - placed[ids::kDestination].right(),
            template840.at(ids::kBrowse).x - template840.at(ids::kDestination).right());
}

TEST(WidenProgressBar, TheBarGetsItsWidthFromTheFieldFirstAndTheRowKeepsItsOrder) {
  using window_layout::Rect;
  struct Case {
    int clientWidth, minWidth, barWidth, fieldWidth, statusWidth;
  };
  const Case cases[] = {
      {1218, 160, 160, 518, 200},  // the first size: the wide field gives the room
      {840, 160, 160, 220, 120},   // as designed: the status text gives it
      {640, 160, 160, 20, 120},    // narrowest: the field is below its design already
      {840, 600, 280, 220, 0},     // more than the row has: the status text goes, no overlap
      {1218, 60, 80, 598, 200},    // a bar wide enough already stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clientWidth);
    std::map<int, Rect> placed = window_layout::LayoutMainWindow({c.clientWidth, 640});
    const Rect barBefore = placed[ids::kProgress];
    window_layout::WidenProgressBar(placed, c.minWidth);
    EXPECT_EQ(placed[ids::kProgress].width, c.barWidth);
    EXPECT_EQ(placed[ids::kProgress].right(), barBefore.right());
    EXPECT_EQ(placed[ids::kDestination].width, c.fieldWidth);
    EXPECT_EQ(placed[ids::kStatusText].width, c.statusWidth);
    const int row[] = {ids::kDestination, ids::kBrowse, ids::kStatusText, ids::kProgress,
                       ids::kOptions};
    for (std::size_t i = 0; i + 1 < std::size(row); ++i) {
      EXPECT_LE(placed[row[i]].right(), placed[row[i + 1]].x) << row[i];
    }
  }
}

TEST(WidenStatusText, ALongerTextTakesTheFieldsRoomDownToItsLeast) {
  using window_layout::Rect;
  struct Case {
    int textWidth, statusWidth, fieldWidth;
  };
  // At 1218 pixels the field is 598 wide and the status text 200.
  const Case cases[] = {
      {150, 200, 598},  // a short text keeps the row as it is
      {330, 330, 468},  // the field gives what the text needs
      {900, 678, 120},  // down to the field's least; the rest is cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textWidth);
    std::map<int, Rect> placed = window_layout::LayoutMainWindow({1218, 640});
    const Rect before = placed[ids::kStatusText];
    window_layout::WidenStatusText(placed, c.textWidth, 120);
    EXPECT_EQ(placed[ids::kStatusText].width, c.statusWidth);
    EXPECT_EQ(placed[ids::kStatusText].right(), before.right());
    EXPECT_EQ(placed[ids::kDestination].width, c.fieldWidth);
    EXPECT_LE(placed[ids::kDestination].right(), placed[ids::kBrowse].x);
    EXPECT_LE(placed[ids::kBrowse].right(), placed[ids::kStatusText].x);
  }
}

TEST(FitWindowToScreen, TheWindowAndItsSmallestSizeStayWithinTheWorkArea) {
  using window_layout::FitWindowToScreen;
  using window_layout::Size;
  const Size designed{1250, 760};
  const Size minimum{1200, 520};
  struct Case {
    Size workArea, initial, smallest;
  };
  const Case cases[] = {
      {{1920, 1050}, designed, minimum},
      {{1366, 740}, {1250, 740}, minimum},
      {{683, 360}, {683, 360}, {341, 180}},  // a small screen at scale 2
      {{1024, 570}, {1024, 570}, {512, 520}},
      {{0, 0}, designed, minimum},           // no screen known
  };
  for (const Case& c : cases) {
    const auto sizes = FitWindowToScreen(designed, minimum, c.workArea);
    EXPECT_EQ(sizes.initial, c.initial) << c.workArea.width;
    EXPECT_EQ(sizes.minimum, c.smallest) << c.workArea.width;
  }
}

}  // namespace
