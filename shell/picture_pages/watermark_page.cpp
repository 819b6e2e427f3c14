/*
 * Builds one watermark page, either text or logo as isTextPage chooses, and sends every control
 * change to model_, which is built on theSettings, before refreshing preview_. The constructor
 * creates the controls, sets their texts, shows the controls for its kind of page and binds the
 * handlers. InitialiseOnce must then run to load the record into the controls. The offsets go
 * through validators bound to offsetX_ and offsetY_, so TransferDataFromWindow fills those fields
 * before the model sees them. Picked fonts, colours and logo files go to the model first, and the
 * page then updates from the model's answers.
 */
#include "shell/picture_pages/watermark_page.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "picture/image_type.h"
#include "shell/picture_pages/dib_static.h"
#include "shell/picture_pages/number_validator.h"
#include "shell/picture_pages/option_page_ids.h"
#include "shell/picture_pages/page_texts.h"
#include "shell/picture_pages/watermark_fonts.h"

namespace {

constexpr int kSwatchSide = 100;
// The list entries are in this order, and the selected index goes to the model and comes back from
// record.position, so an entry's position is its position value.
constexpr const wchar_t* kPositionKeys[] = {L"TOP_LEFT",    L"TOP_CENTER",    L"TOP_RIGHT",
                                            L"CENTER",      L"BOTTOM_LEFT",   L"BOTTOM_CENTER",
                                            L"BOTTOM_RIGHT"};
// Controls of the text page alone and of the logo page alone.
constexpr int kTextPageOnly[] = {page_ids::kTextGroup, page_ids::kText,     page_ids::kAlignLeft,
                                 page_ids::kAlignCenter, page_ids::kAlignRight, page_ids::kFont,
                                 page_ids::kFontLabel, page_ids::kBackgroundBox};
constexpr int kLogoPageOnly[] = {page_ids::kLogoImage, page_ids::kLogo};

// The open dialog's filter: the language text without the closing bars.
wxString PictureFilter() {
  // Every trailing bar is removed, so a text such as "Pictures|*.jpg||" becomes "Pictures|*.jpg".
  wxString filter = PageText(L"FILE_TEMPLATE");
  while (filter.EndsWith("|")) filter.RemoveLast();
  return filter;
}

}  // namespace

CWatermarkPage::CWatermarkPage(wxWindow* parent, bool isTextPage, std::filesystem::path currentPicture)
    : wxPanel(parent, wxID_ANY),
      model_(theSettings, isTextPage),
      currentPicture_(std::move(currentPicture)) {
  // ApplyTexts and ShowForPage look controls up, so they run after CreateControls. BindHandlers
  // runs last, so nothing done before it reaches a handler.
  CreateControls();
  ApplyTexts();
  ShowForPage();
  BindHandlers();
}

// Three columns, so that the page fits a small screen at twice the scale: the preview, the
// text or logo with the transparency, and the position with Clear.
void CWatermarkPage::CreateControls() {
  preview_ = new CDIBStatic(this, page_ids::kPreview, wxDefaultPosition, FromDIP(wxSize(200, 150)));
  preview_->SetMinSize(FromDIP(wxSize(200, 150)));
  auto* middle = new wxBoxSizer(wxVERTICAL);
  middle->Add(CreateTextControls(), 0, wxEXPAND | wxBOTTOM, FromDIP(6));
  logoImage_ = new wxButton(this, page_ids::kLogoImage, wxString());
  logo_ = new CDIBStatic(this, page_ids::kLogo, wxDefaultPosition, FromDIP(wxSize(120, 90)));
  logo_->SetApplyEffects(false);
  middle->Add(logoImage_, 0, wxBOTTOM, FromDIP(6));
  middle->Add(logo_, 0, wxBOTTOM, FromDIP(6));
  middle->Add(new wxStaticText(this, page_ids::kTransparencyLabel, wxString()), 0, wxBOTTOM, FromDIP(2));
  auto* transparencyRow = new wxBoxSizer(wxHORIZONTAL);
  // The slider runs from 0 to 100, and the read-only box beside it shows the same number.
  transparency_ = new wxSlider(this, page_ids::kTransparency, 0, 0, 100, wxDefaultPosition,
                               FromDIP(wxSize(120, -1)));
  transparencyValue_ = new wxTextCtrl(this, page_ids::kTransparencyValue, wxString(),
                                      wxDefaultPosition, FromDIP(wxSize(45, -1)), wxTE_READONLY);
  transparencyRow->Add(transparency_, 1, wxALIGN_CENTER_VERTICAL);
  transparencyRow->Add(transparencyValue_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(6));
  middle->Add(transparencyRow, 0, wxEXPAND);
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(CreatePositionControls(), 0, wxEXPAND | wxBOTTOM, FromDIP(6));
  clear_ = new wxButton(this, page_ids::kClear, wxString());
  right->Add(clear_);

  auto* page = new wxBoxSizer(wxHORIZONTAL);
  // The preview alone has proportion 1, so it takes any extra width.
  page->Add(preview_, 1, wxEXPAND | wxALL, FromDIP(6));
  page->Add(middle, 0, wxTOP | wxBOTTOM, FromDIP(6));
  page->Add(right, 0, wxALL, FromDIP(6));
  SetSizer(page);
}

wxSizer* CWatermarkPage::CreateTextControls() {
  auto* group = new wxStaticBoxSizer(new wxStaticBox(this, page_ids::kTextGroup, wxString()), wxVERTICAL);
  wxWindow* box = group->GetStaticBox();
  // Controls inside the group are children of its static box, as wxStaticBoxSizer expects. The
  // panel's FindWindow still finds them because it searches all descendants.
  text_ = new wxTextCtrl(box, page_ids::kText, wxString(), wxDefaultPosition, FromDIP(wxSize(200, 50)),
                         wxTE_MULTILINE);
  group->Add(text_, 0, wxEXPAND | wxALL, FromDIP(4));
  auto* tools = new wxBoxSizer(wxHORIZONTAL);
  const std::pair<int, const char*> aligns[] = {{page_ids::kAlignLeft, "\u21E4"},
                                                {page_ids::kAlignCenter, "\u2194"},
                                                {page_ids::kAlignRight, "\u21E5"}};
  for (const auto& [id, glyph] : aligns) {
    tools->Add(new wxButton(box, id, wxString::FromUTF8(glyph), wxDefaultPosition, wxDefaultSize,
                            wxBU_EXACTFIT),
               0, wxRIGHT, FromDIP(4));
  }
  font_ = new wxButton(box, page_ids::kFont, wxString());
  fontLabel_ = new wxStaticText(box, page_ids::kFontLabel, wxString());
  tools->Add(font_, 0, wxRIGHT, FromDIP(6));
  tools->Add(fontLabel_, 0, wxALIGN_CENTER_VERTICAL);
  group->Add(tools, 0, wxALL, FromDIP(4));
  auto* background = new wxBoxSizer(wxHORIZONTAL);
  backgroundBox_ = new wxCheckBox(box, page_ids::kBackgroundBox, wxString());
  // The swatch starts with colour 0; InitialiseOnce replaces it with the record's background
  // colour.
  swatch_ = new wxBitmapButton(box, page_ids::kSwatch, CreateSolidColorBitmap(FromDIP(24), FromDIP(24), 0));
  background->Add(backgroundBox_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  background->Add(swatch_);
  group->Add(background, 0, wxALL, FromDIP(4));
  return group;
}

wxSizer* CWatermarkPage::CreatePositionControls() {
  auto* group = new wxStaticBoxSizer(new wxStaticBox(this, page_ids::kPositionGroup, wxString()), wxVERTICAL);
  wxWindow* box = group->GetStaticBox();
  position_ = new wxChoice(box, page_ids::kPosition);
  group->Add(position_, 0, wxEXPAND | wxALL, FromDIP(4));
  // Three columns: each offset row holds a label, an edit and a spin button.
  auto* offsets = new wxFlexGridSizer(3, FromDIP(wxSize(6, 4)));
  const auto addOffset = [&](int labelId, int editId, int spinId, std::int32_t* value) {
    offsets->Add(new wxStaticText(box, labelId, wxString()), 0, wxALIGN_CENTER_VERTICAL);
    // Through the panel's transfers, the validator moves the number between the edit and *value,
    // which is offsetX_ or offsetY_.
    auto* edit = new wxTextCtrl(box, editId, wxString(), wxDefaultPosition, FromDIP(wxSize(55, -1)), 0,
                                NumberValidator<std::int32_t>(value, INT32_MIN, INT32_MAX));
    auto* spin = new wxSpinButton(box, spinId);
    spin->SetRange(-picture_pages::WatermarkPageModel::kMaxOffset,
                   picture_pages::WatermarkPageModel::kMaxOffset);
    // SetValue, unlike ChangeValue, sends wxEVT_TEXT, so a spin click runs the edit's text handler
    // and the new offset reaches the model.
    spin->Bind(wxEVT_SPIN, [edit, spin](wxSpinEvent&) { edit->SetValue(wxString() << spin->GetValue()); });
    offsets->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
    offsets->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
  };
  addOffset(page_ids::kOffsetXLabel, page_ids::kOffsetX, page_ids::kOffsetXSpin, &offsetX_);
  addOffset(page_ids::kOffsetYLabel, page_ids::kOffsetY, page_ids::kOffsetYSpin, &offsetY_);
  group->Add(offsets, 0, wxALL, FromDIP(4));
  return group;
}

void CWatermarkPage::BindHandlers() {
  font_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFont(); });
  backgroundBox_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    // The panel's validators run first; their result is not checked here.
    TransferDataFromWindow();
    model_.BackgroundBoxChanged(backgroundBox_->GetValue());
    swatch_->Show(model_.swatchShown());
    // Showing or hiding the swatch changes the row, so the page is laid out again before the
    // redraw.
    Layout();
    Redraw();
  });
  // The position once the thumb is let go, or moved by the keyboard.
  transparency_->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent&) {
    model_.TransparencyChanged(static_cast<std::uint32_t>(transparency_->GetValue()));
    transparencyValue_->ChangeValue(wxString() << transparency_->GetValue());
    Redraw();
  });
  clear_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // ChangeValue sends no wxEVT_TEXT, so TextChanged does not run; model_.Clear handles the
    // reset. ApplyImagePath(false) leaves the logo control as it is but still updates Clear and
    // redraws.
    text_->ChangeValue(wxString());
    model_.Clear();
    ApplyImagePath(false);
  });
  text_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    model_.TextChanged(text_->GetValue().ToStdWstring());
    Redraw();
    // Clear follows the model after every edit of the text.
    clear_->Enable(model_.clearEnabled());
  });
  for (const int id : {page_ids::kOffsetX, page_ids::kOffsetY}) {
    FindWindow(id)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      // Until InitialiseOnce sets initialised_ at its end, offset edits do not reach the model. A
      // number that fails validation also leaves the model unchanged.
      if (!initialised_ || !TransferDataFromWindow()) return;
      model_.OffsetsChanged(offsetX_, offsetY_);
      Redraw();
    });
  }
  position_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    // GetSelection gives wxNOT_FOUND, -1, when nothing is selected, and that value is passed to
    // the model as it is.
    model_.PositionChanged(position_->GetSelection());
    Redraw();
  });
  swatch_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPickBackgroundColor(); });
  // OnAlign uses 0, 1 and 2 as indices into its style table, so these three are its only valid
  // arguments.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAlign(0); }, page_ids::kAlignLeft);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAlign(1); }, page_ids::kAlignCenter);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAlign(2); }, page_ids::kAlignRight);
  logoImage_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPickImage(); });
}

void CWatermarkPage::ApplyTexts() {
  logoImage_->SetLabel(PageText(L"LOGO_IMAGE"));
  FindWindow(page_ids::kTransparencyLabel)->SetLabel(PageText(L"IDC_STATIC_TRANSPARENCY"));
  backgroundBox_->SetLabel(PageText(L"IDC_CHECK_BGCOLOR"));
  font_->SetLabel(PageText(L"IDC_BUTTON_FONT"));
  FindWindow(page_ids::kTextGroup)->SetLabel(PageText(L"IDC_STATIC_WTEXT"));
  FindWindow(page_ids::kOffsetYLabel)->SetLabel(PageText(L"IDC_STATIC_XY2"));
  FindWindow(page_ids::kOffsetXLabel)->SetLabel(PageText(L"IDC_STATIC_XY"));
  FindWindow(page_ids::kPositionGroup)->SetLabel(PageText(L"IDC_STATIC_POS"));
  // The Clear button's label depends on the kind of page.
  clear_->SetLabel(PageText(model_.isTextPage() ? L"CLEAR_TEXT_WATERMARK" : L"CLEAR_LOGO_IMAGE"));
  std::vector<std::wstring> positions;
  for (const wchar_t* key : kPositionKeys) positions.push_back(PageText(key).ToStdWstring());
  FillChoice(*position_, positions, -1);
}

void CWatermarkPage::ShowForPage() {
  const bool textPage = model_.isTextPage();
  for (const int id : kTextPageOnly) FindWindow(id)->Show(textPage);
  for (const int id : kLogoPageOnly) FindWindow(id)->Show(!textPage);
}

// Runs once; later calls return at once. The position list must already be filled by ApplyTexts so
// that SetSelection finds its entry.
void CWatermarkPage::InitialiseOnce() {
  if (initialised_) return;
  const WatermarkSettings record = model_.Record();
  position_->SetSelection(record.position);
  // offsetX_ and offsetY_ are set before TransferDataToWindow, which pushes them into the edits
  // and spin buttons.
  offsetX_ = record.offsetX;
  offsetY_ = record.offsetY;
  // model_.Initialise reports whether the record holds an image to show, and only then is the logo
  // loaded.
  ApplyImagePath(model_.Initialise());
  fontLabel_->SetLabel(model_.FontLabel());
  swatch_->Show(model_.swatchShown());
  UpdateColorSwatch();
  transparency_->SetValue(record.transparency);
  transparencyValue_->ChangeValue(wxString() << static_cast<int>(record.transparency));
  clear_->Enable(model_.clearEnabled());
  // The preview loads the current picture only when a path exists and ImageTypeOfFile gives a
  // nonzero type for it.
  if (!currentPicture_.empty() && ImageTypeOfFile(currentPicture_) != 0) {
    preview_->LoadImageSync(currentPicture_);
  }
  Redraw();
  TransferDataToWindow();
  // SetValue on a check box sends no event, so BackgroundBoxChanged does not run here.
  backgroundBox_->SetValue(record.useBackground != 0);
  Layout();
  // Set last, so text events raised by the transfers above are ignored by the offset handlers.
  initialised_ = true;
}

bool CWatermarkPage::TransferDataFromWindow() {
  // If any validator rejects its control, nothing is transferred and the result is false.
  return Validate() && wxPanel::TransferDataFromWindow();
}

bool CWatermarkPage::TransferDataToWindow() {
  // The text and the spin buttons have no validators, so they are set here by hand, and the base
  // class handles the offset edits.
  text_->ChangeValue(model_.textValue());
  static_cast<wxSpinButton*>(FindWindow(page_ids::kOffsetXSpin))->SetValue(offsetX_);
  static_cast<wxSpinButton*>(FindWindow(page_ids::kOffsetYSpin))->SetValue(offsetY_);
  return wxPanel::TransferDataToWindow();
}

void CWatermarkPage::Redraw() { preview_->Refresh(); }

// The logo control shows a picture the page took.
void CWatermarkPage::ApplyImagePath(bool taken) {
  // A false argument leaves the logo control as it is, but Clear is still updated and the preview
  // redrawn.
  if (taken) logo_->LoadImageSync(model_.imagePathValue());
  clear_->Enable(model_.clearEnabled());
  Redraw();
}

void CWatermarkPage::UpdateColorSwatch() {
  // The swatch is redrawn from the model's record at 24 x 24 DIPs.
  swatch_->SetBitmapLabel(
      CreateSolidColorBitmap(FromDIP(24), FromDIP(24), model_.Record().backgroundColor));
  swatch_->Refresh();
  Redraw();
}

void CWatermarkPage::OnFont() {
  const WatermarkSettings record = model_.Record();
  wxFontData data;
  // Effects let the dialog offer colour, underline and strikeout.
  data.EnableEffects(true);
  // Without a face name, the dialog opens on its own default font.
  if (!record.font.faceName.empty()) data.SetInitialFont(FontFromLogical(record.font));
  data.SetColour(ColourFromColorRef(record.textColor));
  wxFontDialog dialog(this, data);
  // Cancelling leaves the font, the label and the preview unchanged.
  if (dialog.ShowModal() != wxID_OK) return;
  TakeFont(dialog.GetFontData().GetChosenFont(), dialog.GetFontData().GetColour());
}

void CWatermarkPage::TakeFont(const wxFont& font, const wxColour& colour) {
  // The record's current font is the base, so fields that LogicalFromFont does not set keep their
  // values. The size also goes to the model in tenths of a point.
  model_.FontChosen(LogicalFromFont(font, model_.Record().font), TenthsOfPoint(font),
                    ColorRefFromColour(colour));
  fontLabel_->SetLabel(model_.FontLabel());
  Layout();
  Redraw();
}

void CWatermarkPage::OnPickBackgroundColor() {
  wxColourData data;
  data.SetColour(ColourFromColorRef(model_.Record().backgroundColor));
  wxColourDialog dialog(this, &data);
  // When the dialog is cancelled, the colour stays and only the preview is redrawn.
  if (dialog.ShowModal() == wxID_OK) {
    TakeBackgroundColor(dialog.GetColourData().GetColour());
  } else {
    Redraw();
  }
}

void CWatermarkPage::TakeBackgroundColor(const wxColour& colour) {
  model_.BackgroundColorChosen(ColorRefFromColour(colour));
  UpdateColorSwatch();
}

void CWatermarkPage::OnPickImage() {
  // wxFD_FILE_MUST_EXIST means only an existing file can be returned.
  wxFileDialog dialog(this, wxFileSelectorPromptStr, wxString(), wxString(), PictureFilter(),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  TakeImagePath(dialog.GetPath().ToStdWstring());
}

void CWatermarkPage::TakeImagePath(const std::filesystem::path& path) {
  // ImagePicked's result decides whether the logo control loads the new file.
  ApplyImagePath(model_.ImagePicked(path));
}

void CWatermarkPage::OnAlign(std::int32_t align) {
  model_.AlignChanged(align);
  Redraw();
  static constexpr long kStyles[] = {wxTE_LEFT, wxTE_CENTRE, wxTE_RIGHT};
  // The mask clears the centre and right bits, then sets the chosen style. wxTE_LEFT is 0, so
  // align 0 only clears the bits, while align 2 sets wxTE_RIGHT.
  text_->SetWindowStyleFlag((text_->GetWindowStyleFlag() & ~(wxTE_CENTRE | wxTE_RIGHT)) |
                            kStyles[align]);
  text_->Refresh();
}
