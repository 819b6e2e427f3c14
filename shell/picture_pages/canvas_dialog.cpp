/*
 * Shows the canvas-size dialog over a CanvasChoices copy of the settings. The width and height
 * edits are bound to choices_ through validators and paired with spin buttons that mirror them. A
 * size list fills both sides at once, and the colour sample opens a colour picker. The use-canvas
 * box enables or disables the other inputs, and OK stores choices_ through StoreCanvasChoices
 * inside a settings update.
 */
#include "shell/picture_pages/canvas_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/bmpbuttn.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "services/app_settings.h"
#include "shell/picture_pages/number_validator.h"
#include "shell/picture_pages/option_page_ids.h"
#include "shell/picture_pages/page_texts.h"

using picture_pages::CanvasChoices;

namespace {

constexpr int kSampleSide = 100;
// These controls are enabled only while the use-canvas box is checked; the box itself and the OK
// and Cancel buttons stay enabled.
constexpr int kEnabledByUse[] = {page_ids::kCanvasWidthLabel, page_ids::kCanvasHeightLabel,
                                 page_ids::kBackColorLabel,   page_ids::kCanvasWidth,
                                 page_ids::kCanvasHeight,     page_ids::kCanvasWidthSpin,
                                 page_ids::kCanvasHeightSpin, page_ids::kCanvasSizes,
                                 page_ids::kColorSample};

// The spin buttons step the edit beside them.
void PairSpin(wxSpinButton* spin, wxTextCtrl* edit) {
  // The spin's range equals the validator's range, so both controls move within kMinSide to
  // kMaxSide.
  spin->SetRange(CanvasChoices::kMinSide, CanvasChoices::kMaxSide);
  spin->Bind(wxEVT_SPIN, [spin, edit](wxSpinEvent&) { edit->SetValue(wxString() << spin->GetValue()); });
  // Typing moves the spin only for a number in range, so "abc" or a value above kMaxSide leaves it
  // where it was. Skip lets the text event reach other handlers.
  edit->Bind(wxEVT_TEXT, [spin, edit](wxCommandEvent& event) {
    long value = 0;
    if (edit->GetValue().ToLong(&value) && value >= CanvasChoices::kMinSide &&
        value <= CanvasChoices::kMaxSide) {
      spin->SetValue(static_cast<int>(value));
    }
    event.Skip();
  });
}

}  // namespace

CCanvasDlg::CCanvasDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, PageText(L"CANV_SIZE")),
      choices_(picture_pages::CanvasChoicesFrom(theSettings.Snapshot())) {
  CreateControls();
  TransferDataToWindow();
  // Runs once after the fill so the enabled state and the sample match the stored use-canvas flag
  // from the start.
  OnUseCanvas();
}

void CCanvasDlg::CreateControls() {
  useCanvas_ = new wxCheckBox(this, page_ids::kUseCanvas, PageText(L"USE_CANVAS"));
  const auto sideEdit = [this](int id, std::int32_t* value) {
    return new wxTextCtrl(this, id, wxString(), wxDefaultPosition, FromDIP(wxSize(80, -1)), 0,
                          NumberValidator<std::int32_t>(value, CanvasChoices::kMinSide,
                                                        CanvasChoices::kMaxSide));
  };
  auto* widthLabel = new wxStaticText(this, page_ids::kCanvasWidthLabel, PageText(L"NEW_CANV_W"));
  width_ = sideEdit(page_ids::kCanvasWidth, &choices_.width);
  widthSpin_ = new wxSpinButton(this, page_ids::kCanvasWidthSpin);
  auto* heightLabel = new wxStaticText(this, page_ids::kCanvasHeightLabel, PageText(L"NEW_CANV_H"));
  height_ = sideEdit(page_ids::kCanvasHeight, &choices_.height);
  heightSpin_ = new wxSpinButton(this, page_ids::kCanvasHeightSpin);
  PairSpin(widthSpin_, width_);
  PairSpin(heightSpin_, height_);
  sizes_ = new wxChoice(this, page_ids::kCanvasSizes);
  FillChoice(*sizes_, picture_pages::CanvasSizeTexts(PageTextLookup()));
  auto* colorLabel = new wxStaticText(this, page_ids::kBackColorLabel, PageText(L"BACK_COLOR"));
  // The sample is a solid bitmap of the chosen colour, kSampleSide pixels square, and it is also
  // the button that opens the picker.
  sample_ = new wxBitmapButton(this, page_ids::kColorSample,
                               CreateSolidColorBitmap(kSampleSide, kSampleSide, choices_.color));

  auto* grid = new wxFlexGridSizer(3, FromDIP(wxSize(8, 6)));
  grid->Add(widthLabel, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(width_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(widthSpin_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(heightLabel, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(height_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(heightSpin_, 0, wxALIGN_CENTER_VERTICAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(useCanvas_, 0, wxBOTTOM, FromDIP(8));
  left->Add(grid);
  left->Add(sizes_, 0, wxTOP | wxEXPAND, FromDIP(8));
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(colorLabel, 0, wxBOTTOM, FromDIP(4));
  right->Add(sample_);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  body->Add(left, 1, wxRIGHT, FromDIP(16));
  body->Add(right);

  auto* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
  FindWindow(wxID_CANCEL)->SetLabel(PageText(L"IDCANCEL"));
  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(body, 1, wxALL | wxEXPAND, FromDIP(12));
  all->Add(buttons, 0, wxALL | wxEXPAND, FromDIP(8));
  SetSizerAndFit(all);

  useCanvas_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUseCanvas(); });
  sizes_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnStandardSize(); });
  sample_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPickColor(); });
  // The handler does not skip the event, so OnOK replaces the default OK handling.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

bool CCanvasDlg::TransferDataFromWindow() {
  if (!Validate() || !wxDialog::TransferDataFromWindow()) return false;
  // The check box is copied by hand; the edits reach choices_ through their validators.
  choices_.useCanvas = useCanvas_->GetValue();
  return true;
}

bool CCanvasDlg::TransferDataToWindow() {
  useCanvas_->SetValue(choices_.useCanvas);
  // The spins are set from choices_ here, because the validators fill only the edits.
  widthSpin_->SetValue(choices_.width);
  heightSpin_->SetValue(choices_.height);
  return wxDialog::TransferDataToWindow();
}

void CCanvasDlg::OnUseCanvas() {
  const bool use = useCanvas_->GetValue();
  // FindWindow looks up each id among the dialog's children, and all of them are created in
  // CreateControls before this first runs.
  for (const int id : kEnabledByUse) FindWindow(id)->Enable(use);
  UpdateSample();
}

void CCanvasDlg::OnStandardSize() {
  // Reads the edits first so a typed size is kept when the pick gives no size; a size that is
  // found then overwrites both sides.
  TransferDataFromWindow();
  if (const auto size = picture_pages::CanvasSizeAt(sizes_->GetSelection())) {
    choices_.width = static_cast<std::int32_t>(size->width);
    choices_.height = static_cast<std::int32_t>(size->height);
  }
  UpdateSample();
  TransferDataToWindow();
  // The list works as a one-shot command and shows entry 0 again after each pick.
  sizes_->SetSelection(0);
}

void CCanvasDlg::OnPickColor() {
  // Clicks on a disabled sample are ignored, so the colour changes only while the canvas is in
  // use.
  if (!sample_->IsEnabled()) return;
  wxColourData data;
  data.SetColour(ColourFromColorRef(choices_.color));
  wxColourDialog dialog(this, &data);
  // Cancel in the picker keeps the old colour; a new one is converted to the stored colour form
  // and shown at once.
  if (dialog.ShowModal() == wxID_OK) SetColor(ColorRefFromColour(dialog.GetColourData().GetColour()));
}

void CCanvasDlg::SetColor(std::uint32_t colour) {
  choices_.color = colour;
  UpdateSample();
}

void CCanvasDlg::UpdateSample() {
  // Refresh makes the button repaint with the new bitmap right away.
  sample_->SetBitmapLabel(CreateSolidColorBitmap(kSampleSide, kSampleSide, choices_.color));
  sample_->Refresh();
}

void CCanvasDlg::OnOK() {
  if (!TransferDataFromWindow()) return;
  theSettings.Update([this](BatchSettings& s) { picture_pages::StoreCanvasChoices(choices_, s); });
  EndDialog(wxID_OK);
}
