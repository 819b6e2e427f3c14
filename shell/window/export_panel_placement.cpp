// The export panel's placement: tree, splitter, list, filter row, options, and the
// splitter's grip and drag.
#include <algorithm>

#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "shell/window/control_placement.h"
#include "shell/window/export_options_layout.h"
#include "shell/window/export_panel.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"

namespace ids = window_ids;
using window_layout::Rect;

namespace {

Rect RectOf(const wxWindow* window) {
  // Converts the window's wxRect to the layout's Rect fields.
  const wxRect r = window->GetRect();
  return {r.x, r.y, r.width, r.height};
}

// A line down the splitter in the frame's shadow colour and a grip of short grey bars at its
// middle, right of the tree's focus ring.
void PaintSplitterGrip(wxWindow& line) {
  wxPaintDC dc(&line);
  const wxSize size = line.GetClientSize();
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW);
  // The line sits one pixel right of the middle; each bar is 3 by 2 pixels, 5 pixels apart, so
  // with a height of 400 the seven bars start at y 184, 189, and so on to 214.
  const int x = size.GetWidth() / 2 + 1;
  dc.SetPen(wxPen(shadow));
  dc.DrawLine(x, 0, x, size.GetHeight());
  const wxColour grip = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  dc.SetPen(wxPen(grip));
  dc.SetBrush(wxBrush(grip));
  for (int bar = -3; bar <= 3; ++bar) {
    dc.DrawRectangle(x - 1, size.GetHeight() / 2 + bar * 5 - 1, 3, 2);
  }
}

int TextWidth(wxWindow* window) {
  // A null window counts as zero width, which the layout takes as unknown.
  return window != nullptr ? window->GetTextExtent(window->GetLabel()).GetWidth() : 0;
}

// A date as wide as any in the pickers' format: two-digit day and month.
wxString WidestPickerDate() {
  wxString format = wxLocale::GetInfo(wxLOCALE_SHORT_DATE_FMT);
  format.Replace(L"%y", L"%Y");  // the pickers show the century
  // %y becomes %Y so the width counts a four-digit year.
  return wxDateTime(28, wxDateTime::Dec, 2088).Format(format);
}

// The width a date picker needs to show a whole date: the toolkit's own frame of the picker's
// text field around the date's text, and the button beside the field. A picker of the
// toolkit's own, without such a field, answers with its best size.
int DatePickerNeed(const wxWindow& picker, const wxString& date) {
  // The first child that is a combo control with a text field decides the need.
  for (wxWindow* child : picker.GetChildren()) {
    auto* combo = dynamic_cast<wxComboCtrl*>(child);
    if (combo == nullptr || combo->GetTextCtrl() == nullptr) continue;
    const wxTextCtrl& field = *combo->GetTextCtrl();
    // The button and its spacing as the picker lays them out beside the field.
    const int besideField = std::max(combo->GetButtonSize().GetWidth(),
                                     combo->GetSize().GetWidth() - field.GetSize().GetWidth());
    // The toolkit's frame of the field around the text, at least the allowance of three
    // characters the picker makes for itself (the toolkit answers short at twice the scale).
    const int text = field.GetTextExtent(date).GetWidth();
    const int framed = std::max(field.GetSizeFromTextSize(text).GetWidth(),
                                text + 3 * field.GetCharWidth());
    return framed + besideField;
  }
  return picker.GetBestSize().GetWidth();
}

}  // namespace

window_layout::PanelLayoutInput AttachmentExportPanel::PanelInput() const {
  window_layout::PanelLayoutInput input;
  const wxSize client = host_.GetClientSize();
  input.client = {client.GetWidth(), client.GetHeight()};
  // Once saved, the list's first top stays fixed, so later layouts do not drift with the list's
  // current position.
  input.listTop = listTopSaved_ ? listFirstTop_ : list_.GetPosition().y;
  if (const wxWindow* add = Control(ids::kAddFiles)) input.addButton = RectOf(add);
  input.listBottom = list_.GetRect().GetBottom();
  input.splitterX = splitterX_;
  input.splitterDragged = splitterDragged_;
  input.treeWanted = treeWanted_;
  input.treeLeast = treeLeast_;
  // The list's columns at their wanted widths, with the list's frame and scroll bar.
  input.listWanted = WantedListWidth(ListColumnNeeds()) +
                     wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &list_) + list_.FromDIP(8);
  const auto bestWidth = [this](int id) {
    const wxWindow* control = Control(id);
    return control != nullptr ? control->GetBestSize().GetWidth() : 0;
  };
  input.searchLabelLeast = bestWidth(ids::kSearchLabel);
  input.kindLeast = bestWidth(ids::kSearchKind);
  input.applyLeast = bestWidth(ids::kApplyFilter);
  input.presetLeast = bestWidth(ids::kDatePreset);
  input.dateLabelTextWidth = TextWidth(dateLabel_);
  input.toLabelTextWidth = TextWidth(toLabel_);
  const wxString date = WidestPickerDate();
  int ideal = 0;
  if (const wxWindow* picker = Control(ids::kDateFrom)) ideal = DatePickerNeed(*picker, date);
  const int dateText = host_.GetTextExtent(date).GetWidth();
  input.pickerWidth = window_layout::PickerWidth(
      ideal, dateText, wxSystemSettings::GetMetric(wxSYS_EDGE_X, &host_),
      wxSystemSettings::GetMetric(wxSYS_SMALLICON_X, &host_),
      wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &host_));
  input.exportCountTextWidth = TextWidth(Control(ids::kExportCount));
  const wxWindow* search = Control(ids::kSearchEdit);
  // Without a search edit it counts as shown.
  input.searchEditShown = search == nullptr || search->IsShown();
  // The count may only move to the options once the option controls exist.
  input.countMayMove = controlsCreated_;
  return input;
}

void AttachmentExportPanel::LayoutPanel() {
  if (tree_ == nullptr) return;
  // The open row is fitted first: its button's position feeds the panel's bottom through
  // PanelInput.
  FitOpenRow();
  const window_layout::PanelLayout layout = window_layout::LayoutExportPanel(PanelInput());
  PlaceControl(tree_, layout.tree);
  PlaceControl(splitterLine_, layout.splitter);
  PlaceControl(&list_, layout.list);
  // Columns are fitted after the list is placed, because FitListColumns reads the list's new
  // client width.
  FitListColumns();
  PlaceFilterRow(layout.filter);
  // The flag is set before LayoutOptions, which reads it both in OptionsInput and for where the
  // count goes.
  countWithOptions_ = layout.countWithOptions;
  if (!countWithOptions_) PlaceControl(Control(ids::kExportCount), layout.exportCount);
  host_.Refresh();
  LayoutOptions();
  // A range whose controls went or came back stops or starts filtering.
  if (dateFilter_.NeedsRefill(ShownDates())) ApplyFilters();
}

void AttachmentExportPanel::PlaceFilterRow(const window_layout::FilterRow& row) {
  // filterRow_ holds the nine filter controls in the order of rects below; any other size means
  // the row is not built, and nothing is placed.
  if (filterRow_.size() != 9) return;
  dateFilter_.SetShown(row.dateShown);
  const Rect rects[] = {row.label,     row.kind,   row.edit,       row.apply,   row.dateLabel,
                        row.preset,    row.fromPicker, row.toLabel, row.toPicker};
  for (std::size_t i = 0; i < filterRow_.size(); ++i) {
    // The label follows labelShown, the kind, edit and Apply button are always shown, and the five
    // date controls follow dateShown.
    const bool shown = i == 0 ? row.labelShown : i < 4 || row.dateShown;
    filterRow_[i]->Show(shown);
    if (shown) PlaceControl(filterRow_[i], rects[i]);
  }
}

window_layout::OptionsLayoutInput AttachmentExportPanel::OptionsInput() const {
  window_layout::OptionsLayoutInput input;
  const wxSize client = host_.GetClientSize();
  input.client = {client.GetWidth(), client.GetHeight()};
  // The options start below the panel, so a whole panel layout input is built for its bottom.
  input.panelBottom = window_layout::ComputePanelArea(PanelInput()).bottom;
  if (const wxWindow* add = Control(ids::kAddFiles)) input.addButton = RectOf(add);
  for (int id : {ids::kDestination, ids::kStart, ids::kOptions, ids::kBrowse}) {
    if (const wxWindow* control = Control(id)) {
      const int top = control->GetPosition().y;
      // bottomRowTop ends as the least top among the bottom row's controls, and stays empty when
      // none exist.
      input.bottomRowTop = input.bottomRowTop ? std::min(*input.bottomRowTop, top) : top;
    }
  }
  wxClientDC dc(&host_);
  dc.SetFont(optionFont_);
  // A zero character height falls back to 16 pixels.
  input.textHeight = dc.GetCharHeight() > 0 ? dc.GetCharHeight() : 16;
  // The count's text width plus 8 pixels is reserved beside the options title only when the count
  // goes there.
  if (countWithOptions_) input.countBesideTitle = TextWidth(Control(ids::kExportCount)) + 8;
  const auto best = [this](int id) {
    const wxWindow* control = Control(id);
    return control != nullptr ? control->GetBestSize() : wxSize();
  };
  const auto widest = [&best](std::initializer_list<int> idList) {
    int width = 0;
    for (int id : idList) width = std::max(width, best(id).GetWidth());
    return width;
  };
  const auto labelWidth = [this](OptionLabel label) {
    const auto found = optionLabels_.find(label);
    // A label not in optionLabels_ counts as zero width.
    return found != optionLabels_.end() ? found->second->GetBestSize().GetWidth() : 0;
  };
  input.comboHeight = best(ids::kLayout).GetHeight();
  input.editHeight = best(ids::kExtMore).GetHeight();
  input.checkHeight = std::max(best(ids::kCsv).GetHeight(), best(ids::kModeFolders).GetHeight());
  window_layout::OptionLeastWidths& least = input.least;
  least.modeRadios = widest({ids::kModeFolders, ids::kModeMessages});
  least.extLabel = labelWidth(kExtLabel);
  least.extRadios = widest({ids::kExtAll, ids::kExtSelected});
  least.typeBoxes = widest({ids::kExtPdf, ids::kExtDoc, ids::kExtXls, ids::kExtImg, ids::kExtZip});
  least.checks = widest({ids::kOnlyWithAttach, ids::kInline, ids::kDedup, ids::kOverwrite, ids::kCsv});
  least.comboLabels = std::max(labelWidth(kLayoutLabel), labelWidth(kNamingLabel));
  least.combos = widest({ids::kLayout, ids::kNaming});
  least.skipSmall = best(ids::kSkipSmall).GetWidth();
  least.kbLabel = labelWidth(kKbLabel);
  return input;
}

void AttachmentExportPanel::FitOpenRow() {
  wxWindow* open = Control(ids::kAddFiles);
  if (!controlsCreated_ || open == nullptr) return;
  const window_layout::OptionsFit fit =
      window_layout::FitOptionsBelowOpenRow(OptionsInput(), RectOf(open), listFirstTop_);
  // The open button moves only vertically, and only when its top changes.
  if (fit.openTop != open->GetPosition().y) open->Move(open->GetPosition().x, fit.openTop);
  // The overflow is kept for LeastContentSize, which adds it to the client height.
  optionsOverflow_ = fit.overflow;
}

wxSize AttachmentExportPanel::LeastContentSize() const {
  if (!controlsCreated_) return wxSize();
  const wxSize client = host_.GetClientSize();
  const window_layout::OptionsLayout o = window_layout::LayoutExportOptions(OptionsInput());
  // The least height is the current client height plus what the options overflow it by.
  return wxSize(o.leastWidth, client.GetHeight() + optionsOverflow_);
}

void AttachmentExportPanel::LayoutOptions() {
  if (!controlsCreated_) return;
  const window_layout::OptionsLayoutInput input = OptionsInput();
  const window_layout::OptionsLayout o = window_layout::LayoutExportOptions(input);
  // The preview host is moved only when a move callback is set.
  if (preview_.moveHost) {
    const Rect& p = o.previewHost;
    preview_.moveHost(wxRect(p.x, p.y, p.width, p.height));
  }
  const std::pair<wxWindow*, const Rect&> placements[] = {
      {Control(ids::kOptionsTitle), o.title},
      {countWithOptions_ ? Control(ids::kExportCount) : nullptr, o.exportCount},
      {Control(ids::kModeFolders), o.modeFolders},
      {Control(ids::kModeMessages), o.modeMessages},
      {optionLabels_[kExtLabel], o.extLabel},
      {Control(ids::kExtAll), o.extAll},
      {Control(ids::kExtSelected), o.extSelected},
      {Control(ids::kExtPdf), o.extPdf},
      {Control(ids::kExtDoc), o.extDoc},
      {Control(ids::kExtXls), o.extXls},
      {Control(ids::kExtImg), o.extImg},
      {Control(ids::kExtZip), o.extZip},
      {Control(ids::kExtMore), o.extMore},
      {Control(ids::kOnlyWithAttach), o.onlyWithAttach},
      {optionLabels_[kLayoutLabel], o.layoutLabel},
      {Control(ids::kLayout), o.layoutCombo},
      {optionLabels_[kNamingLabel], o.namingLabel},
      {Control(ids::kNaming), o.namingCombo},
      {Control(ids::kInline), o.inlineBox},
      {Control(ids::kSkipSmall), o.skipSmall},
      {Control(ids::kSkipSmallKb), o.skipSmallKb},
      {optionLabels_[kKbLabel], o.kbLabel},
      {Control(ids::kDedup), o.dedup},
      {Control(ids::kOverwrite), o.overwrite},
      {Control(ids::kCsv), o.csv},
  };
  for (const auto& [control, rect] : placements) PlaceControl(control, rect);
}

bool AttachmentExportPanel::HitSplitter(int x, int y) const {
  if (tree_ == nullptr) return false;
  // The whole layout is recomputed from the current input, so the hit area follows the splitter as
  // placed now.
  const Rect hit =
      window_layout::SplitterHitRect(window_layout::LayoutExportPanel(PanelInput()));
  // The hit area is half-open: its right and bottom edges are outside.
  return x >= hit.x && x < hit.right() && y >= hit.y && y < hit.bottom();
}

void AttachmentExportPanel::OnSplitterButtonDown(int x) {
  dragging_ = true;
  splitterDragged_ = true;
  dragMouseX_ = x;
  // From where the splitter is shown, which may be left of the width last asked for: a
  // press without a move keeps the tree as it is.
  dragSplitterX_ = tree_->GetSize().GetWidth();
  splitterX_ = dragSplitterX_;
  // Capturing the mouse keeps moves and the release coming to the line when the pointer leaves it
  // during a drag.
  if (!splitterLine_->HasCapture()) splitterLine_->CaptureMouse();
}

void AttachmentExportPanel::OnSplitterMouseMove(int x) {
  if (!dragging_) return;
  // Each move is measured from the press, not from the last move, so clamping never accumulates
  // error.
  const int moved = window_layout::DraggedSplitterX(dragSplitterX_, dragMouseX_, x, treeLeast_);
  // An unchanged position skips a full relayout.
  if (moved == splitterX_) return;
  splitterX_ = moved;
  LayoutPanel();
}

void AttachmentExportPanel::OnSplitterButtonUp() {
  dragging_ = false;
  if (splitterLine_->HasCapture()) splitterLine_->ReleaseMouse();
}

void AttachmentExportPanel::BindSplitterMouse() {
  splitterLine_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintSplitterGrip(*splitterLine_); });
  // The line's own mouse events, in the content's coordinates.
  const auto hostX = [this](const wxMouseEvent& event) {
    // The line's event coordinates are shifted by its position into the host's, which HitSplitter
    // and the drag use.
    return event.GetX() + splitterLine_->GetPosition().x;
  };
  splitterLine_->Bind(wxEVT_LEFT_DOWN, [this, hostX](wxMouseEvent& event) {
    if (HitSplitter(hostX(event), event.GetY() + splitterLine_->GetPosition().y)) {
      OnSplitterButtonDown(hostX(event));
    }
  });
  splitterLine_->Bind(wxEVT_MOTION, [this, hostX](wxMouseEvent& event) {
    if (dragging_) OnSplitterMouseMove(hostX(event));
  });
  splitterLine_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
    if (dragging_) OnSplitterButtonUp();
  });
  splitterLine_->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    // When the capture is lost the drag just ends; there is no capture left to release.
    dragging_ = false;
  });
}
