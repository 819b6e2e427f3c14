/*
 * Presents ResizePageModel as a panel. The size edits carry number validators that write straight
 * into the model's newWidth and newHeight, while the TransferData overrides copy the five check
 * boxes. Every handler that can change other controls follows one order: read the window into the
 * model, let the model react, write the model back, then show its states. The preset list switches
 * between screen-size presets and target-size presets whenever the model's mode changes.
 */
#include "shell/picture_pages/resize_page.h"

#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "shell/picture_pages/canvas_dialog.h"
#include "shell/picture_pages/number_validator.h"
#include "shell/picture_pages/option_page_ids.h"
#include "shell/picture_pages/page_texts.h"

using picture_pages::ResizePageModel;

namespace {

// Always the first display's geometry, whichever display holds the panel; screen-sized presets are
// built from it.
picture_pages::ScreenSize DesktopSize() {
  const wxRect desktop = wxDisplay(0u).GetGeometry();
  return {static_cast<std::uint32_t>(desktop.GetWidth()),
          static_cast<std::uint32_t>(desktop.GetHeight())};
}

}  // namespace

CPageResize::CPageResize(wxWindow* parent,
                         std::function<picture_pages::PictureSize()> previewPicture,
                         std::function<void()> canvasClosed)
    : wxPanel(parent, wxID_ANY),
      model_(std::move(previewPicture)),
      canvasClosed_(std::move(canvasClosed)) {
  CreateControls();
  BindHandlers();
  ApplyTexts();
  TransferDataToWindow();
  ShowStates();
}

void CPageResize::CreateControls() {
  // Three columns per row: label, edit and unit list.
  auto* sizes = new wxFlexGridSizer(3, FromDIP(wxSize(8, 6)));
  const auto addRow = [&](int labelId, int editId, int unitId, std::uint32_t* value,
                          wxStaticText*& label, wxTextCtrl*& edit, wxChoice*& unit) {
    label = new wxStaticText(this, labelId, wxString());
    // The validator binds the edit to a field of model_, which lives as long as the panel, and
    // limits it to 0..kMaxSide.
    edit = new wxTextCtrl(this, editId, wxString(), wxDefaultPosition, FromDIP(wxSize(90, -1)), 0,
                          NumberValidator<std::uint32_t>(value, 0, ResizePageModel::kMaxSide));
    unit = new wxChoice(this, unitId);
    sizes->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    sizes->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
    sizes->Add(unit, 0, wxALIGN_CENTER_VERTICAL);
  };
  addRow(page_ids::kWidthLabel, page_ids::kWidthEdit, page_ids::kWidthUnit, &model_.newWidth,
         widthLabel_, widthEdit_, widthUnit_);
  addRow(page_ids::kHeightLabel, page_ids::kHeightEdit, page_ids::kHeightUnit, &model_.newHeight,
         heightLabel_, heightEdit_, heightUnit_);

  // Labels start empty because ApplyTexts sets them all, so a language change can relabel without
  // recreating controls.
  keepAspect_ = new wxCheckBox(this, page_ids::kKeepAspect, wxString());
  heightPriority_ = new wxCheckBox(this, page_ids::kHeightPriority, wxString());
  switchSides_ = new wxCheckBox(this, page_ids::kSwitchSides, wxString());
  smartCrop_ = new wxCheckBox(this, page_ids::kSmartCrop, wxString());
  doNotEnlarge_ = new wxCheckBox(this, page_ids::kDoNotEnlarge, wxString());
  canvasButton_ = new wxButton(this, page_ids::kCanvasButton, wxString());
  presets_ = new wxChoice(this, page_ids::kSizePresets);

  auto* boxes = new wxBoxSizer(wxVERTICAL);
  for (wxCheckBox* box : {keepAspect_, heightPriority_, switchSides_, smartCrop_, doNotEnlarge_}) {
    boxes->Add(box, 0, wxBOTTOM, FromDIP(4));
  }
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  bottom->Add(canvasButton_, 0, wxRIGHT, FromDIP(8));
  bottom->Add(presets_, 1, wxALIGN_CENTER_VERTICAL);

  auto* page = new wxBoxSizer(wxVERTICAL);
  page->Add(sizes, 0, wxALL, FromDIP(8));
  page->Add(boxes, 0, wxLEFT | wxRIGHT, FromDIP(8));
  page->Add(bottom, 0, wxALL | wxEXPAND, FromDIP(8));
  SetSizer(page);
}

void CPageResize::BindHandlers() {
  // The edits and these two boxes affect no other control, so they only copy the window into the
  // model.
  const auto exchangeOnly = [this](wxCommandEvent&) { TransferDataFromWindow(); };
  widthEdit_->Bind(wxEVT_TEXT, exchangeOnly);
  heightEdit_->Bind(wxEVT_TEXT, exchangeOnly);
  heightPriority_->Bind(wxEVT_CHECKBOX, exchangeOnly);
  switchSides_->Bind(wxEVT_CHECKBOX, exchangeOnly);
  // Clearing keep-aspect also clears smart crop and do-not-enlarge in the model, so the boxes are
  // written back before the states are shown.
  keepAspect_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    TransferDataFromWindow();
    model_.KeepAspectChanged();
    TransferDataToWindow();
    ShowStates();
  });
  // Checking smart crop makes the model clear keep-aspect and disable it, height priority and the
  // canvas button.
  smartCrop_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    TransferDataFromWindow();
    model_.UpdateOptionStates();
    TransferDataToWindow();
    ShowStates();
  });
  widthUnit_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnUnitChanged(true); });
  heightUnit_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnUnitChanged(false); });
  presets_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnPresetChanged(); });
  canvasButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCanvasSize(); });
}

void CPageResize::ApplyTexts() {
  // The width label is left to ShowStates, which picks between the width text and the target file
  // size text by mode.
  heightLabel_->SetLabel(PageText(L"IDC_STATIC_HEIGHT"));
  keepAspect_->SetLabel(PageText(L"IDC_CHECK_FIXIMAGE"));
  heightPriority_->SetLabel(PageText(L"IDC_CHECK_HEIGHT"));
  switchSides_->SetLabel(PageText(L"IDC_CHECK_SWITCHWH"));
  smartCrop_->SetLabel(PageText(L"IDC_CHECK_SMART_CROP"));
  doNotEnlarge_->SetLabel(PageText(L"IDC_NOT_RESIZE_SMALL"));
  canvasButton_->SetLabel(PageText(L"USE_CANVAS"));
  // The list index is the model's unit value: ShowStates selects it directly and OnUnitChanged
  // passes the selection on as the unit.
  const std::vector<std::wstring> units = {L"%", PageText(L"PIXEL").ToStdWstring(),
                                           PageText(L"KB").ToStdWstring()};
  FillChoice(*widthUnit_, units, model_.widthUnit);
  FillChoice(*heightUnit_, units, model_.heightUnit);
  FillPresets();
  ShowStates();
}

void CPageResize::FillPresets() {
  // Remembers which list is filled so ShowStates refills it only when the mode has changed.
  targetPresetsShown_ = model_.targetPresetsListed();
  FillChoice(*presets_, targetPresetsShown_
                            ? picture_pages::TargetSizePresetTexts(PageTextLookup())
                            : picture_pages::SizePresetTexts(PageTextLookup(), DesktopSize()));
}

void CPageResize::SetTargetSizeMode(bool on) {
  model_.SetTargetSizeMode(on);
  TransferDataToWindow();
  ShowStates();
}

void CPageResize::LoadSaved(const picture_pages::SavedResizeValues& saved) {
  model_.LoadSaved(saved);
  TransferDataToWindow();
  ShowStates();
}

bool CPageResize::TransferDataFromWindow() {
  // An out-of-range number fails validation, and then nothing, not even the boxes, is copied into
  // the model.
  if (!Validate()) return false;
  if (!wxPanel::TransferDataFromWindow()) return false;
  model_.keepAspect = keepAspect_->GetValue();
  model_.heightPriority = heightPriority_->GetValue();
  model_.switchSides = switchSides_->GetValue();
  model_.smartCrop = smartCrop_->GetValue();
  model_.doNotEnlarge = doNotEnlarge_->GetValue();
  return true;
}

bool CPageResize::TransferDataToWindow() {
  keepAspect_->SetValue(model_.keepAspect != 0);
  heightPriority_->SetValue(model_.heightPriority != 0);
  switchSides_->SetValue(model_.switchSides != 0);
  smartCrop_->SetValue(model_.smartCrop != 0);
  doNotEnlarge_->SetValue(model_.doNotEnlarge != 0);
  // The base class writes newWidth and newHeight into the edits through their validators.
  return wxPanel::TransferDataToWindow();
}

void CPageResize::ShowStates() {
  const picture_pages::ResizeControlStates& states = model_.states();
  widthUnit_->SetSelection(model_.widthUnit);
  heightUnit_->SetSelection(model_.heightUnit);
  // The list type is spelt out because the three controls have different pointer types.
  for (wxWindow* control : std::initializer_list<wxWindow*>{heightLabel_, heightEdit_, heightUnit_}) {
    control->Show(states.heightRowShown);
  }
  keepAspect_->Enable(states.keepAspectEnabled);
  heightPriority_->Enable(states.heightPriorityEnabled);
  switchSides_->Enable(states.switchSidesEnabled);
  smartCrop_->Enable(states.smartCropEnabled);
  doNotEnlarge_->Enable(states.doNotEnlargeEnabled);
  canvasButton_->Enable(states.canvasEnabled);
  widthLabel_->SetLabel(PageText(states.targetSizeLabel ? L"TARGET_FILE_SIZE" : L"IDC_STATIC_WIDTH"));
  if (model_.targetPresetsListed() != targetPresetsShown_) FillPresets();
  // Layout is needed because showing or hiding the height row and relabelling change the sizes.
  Layout();
}

void CPageResize::OnUnitChanged(bool width) {
  TransferDataFromWindow();
  // The edits are read first so a conversion works on the value just typed, not the last stored
  // one.
  const int unit = (width ? widthUnit_ : heightUnit_)->GetSelection();
  width ? model_.ChangeWidthUnit(unit) : model_.ChangeHeightUnit(unit);
  TransferDataToWindow();
  ShowStates();
}

void CPageResize::OnPresetChanged() {
  TransferDataFromWindow();
  model_.PickPreset(presets_->GetSelection(), DesktopSize());
  TransferDataToWindow();
  ShowStates();
  // Each pick has already been written into the edits and units, so the list goes back to its
  // first entry.
  presets_->SetSelection(0);
}

void CPageResize::OnCanvasSize() {
  CCanvasDlg dialog(this);
  dialog.ShowModal();
  // Called whatever the dialog ended with, since ShowModal's result is ignored.
  if (canvasClosed_) canvasClosed_();
}
