// The export panel's placement: tree, splitter, list, filter row, options, and the
// splitter drag.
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
  const wxRect r = window->GetRect();
  return {r.x, r.y, r.width, r.height};
}

int TextWidth(wxWindow* window) {
  return window != nullptr ? window->GetTextExtent(window->GetLabel()).GetWidth() : 0;
}

// A date as wide as any in the pickers' format: two-digit day and month.
wxString WidestPickerDate() {
  wxString format = wxLocale::GetInfo(wxLOCALE_SHORT_DATE_FMT);
  format.Replace(L"%y", L"%Y");  // the pickers show the century
  return wxDateTime(28, wxDateTime::Dec, 2088).Format(format);
}

// The width a date picker needs to show a whole date: the toolkit's own frame of the picker's
// text field around the date's text, and the button beside the field. A picker of the
// toolkit's own, without such a field, answers with its best size.
int DatePickerNeed(const wxWindow& picker, const wxString& date) {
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
  input.listTop = listTopSaved_ ? listFirstTop_ : list_.GetPosition().y;
  if (const wxWindow* add = Control(ids::kAddFiles)) input.addButton = RectOf(add);
  input.listBottom = list_.GetRect().GetBottom();
  input.splitterX = splitterX_;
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
  input.searchEditShown = search == nullptr || search->IsShown();
  return input;
}

void AttachmentExportPanel::LayoutPanel() {
  if (tree_ == nullptr) return;
  const window_layout::PanelLayout layout = window_layout::LayoutExportPanel(PanelInput());
  PlaceControl(tree_, layout.tree);
  PlaceControl(splitterLine_, layout.splitter);
  PlaceControl(&list_, layout.list);
  FitListColumns();
  PlaceFilterRow(layout.filter);
  PlaceControl(Control(ids::kExportCount), layout.exportCount);
  host_.Refresh();
  LayoutOptions();
}

void AttachmentExportPanel::PlaceFilterRow(const window_layout::FilterRow& row) {
  if (filterRow_.size() != 9) return;
  const Rect rects[] = {row.label,     row.kind,   row.edit,       row.apply,   row.dateLabel,
                        row.preset,    row.fromPicker, row.toLabel, row.toPicker};
  for (std::size_t i = 0; i < filterRow_.size(); ++i) {
    const bool isDate = i >= 4;
    filterRow_[i]->Show(!isDate || row.dateShown);
    if (!isDate || row.dateShown) PlaceControl(filterRow_[i], rects[i]);
  }
}

void AttachmentExportPanel::LayoutOptions() {
  if (!controlsCreated_) return;
  window_layout::OptionsLayoutInput input;
  const wxSize client = host_.GetClientSize();
  input.client = {client.GetWidth(), client.GetHeight()};
  input.panelBottom = window_layout::ComputePanelArea(PanelInput()).bottom;
  if (const wxWindow* add = Control(ids::kAddFiles)) input.addButton = RectOf(add);
  for (int id : {ids::kDestination, ids::kStart, ids::kOptions, ids::kBrowse}) {
    if (const wxWindow* control = Control(id)) {
      const int top = control->GetPosition().y;
      input.bottomRowTop = input.bottomRowTop ? std::min(*input.bottomRowTop, top) : top;
    }
  }
  wxClientDC dc(&host_);
  dc.SetFont(optionFont_);
  input.textHeight = dc.GetCharHeight() > 0 ? dc.GetCharHeight() : 16;
  if (const wxWindow* combo = Control(ids::kLayout)) {
    input.comboHeight = combo->GetBestSize().GetHeight();
  }
  if (const wxWindow* edit = Control(ids::kExtMore)) {
    input.editHeight = edit->GetBestSize().GetHeight();
  }
  const window_layout::OptionsLayout o = window_layout::LayoutExportOptions(input);
  if (preview_.moveHost) {
    const Rect& p = o.previewHost;
    preview_.moveHost(wxRect(p.x, p.y, p.width, p.height));
  }
  const std::pair<wxWindow*, const Rect&> placements[] = {
      {Control(ids::kOptionsTitle), o.title},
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
  const Rect hit =
      window_layout::SplitterHitRect(window_layout::LayoutExportPanel(PanelInput()));
  return x >= hit.x && x < hit.right() && y >= hit.y && y < hit.bottom();
}

void AttachmentExportPanel::OnSplitterButtonDown(int x) {
  dragging_ = true;
  dragMouseX_ = x;
  dragSplitterX_ = splitterX_;
  if (!splitterLine_->HasCapture()) splitterLine_->CaptureMouse();
}

void AttachmentExportPanel::OnSplitterMouseMove(int x) {
  if (!dragging_) return;
  const int moved = window_layout::DraggedSplitterX(dragSplitterX_, dragMouseX_, x);
  if (moved == splitterX_) return;
  splitterX_ = moved;
  LayoutPanel();
}

void AttachmentExportPanel::OnSplitterButtonUp() {
  dragging_ = false;
  if (splitterLine_->HasCapture()) splitterLine_->ReleaseMouse();
}

void AttachmentExportPanel::BindSplitterMouse() {
  // The line's own mouse events, in the content's coordinates.
  const auto hostX = [this](const wxMouseEvent& event) {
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
    dragging_ = false;
  });
}
