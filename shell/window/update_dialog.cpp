/*
 * Builds the modal-or-modeless update offer. It is made of a large bold heading with the version,
 * an information icon beside a wrapped text that has the version put in, a check box to stop
 * update checks, and Update and Cancel buttons. Both texts switch to the brand blue when the
 * theme's text colour has little red. Update, Cancel and closing the window all go through Finish.
 * Finish saves the check box's choice before the dialog ends with OK or Cancel.
 */
#include "shell/window/update_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "services/app_settings.h"
#include "services/locale_manager.h"
#include "shell/theme/installed_theme.h"
#include "shell/theme/wx_theme_setup.h"
#include "shell/window/language_text.h"

namespace {

constexpr int kHeadingLabel = 1088;
constexpr int kInfoLabel = 1109;
constexpr int kPictureLabel = 12131;
constexpr int kUpdateBorder = 12;
constexpr int kPictureSize = 32;
// The theme's colour whose red part decides whether the texts take the brand blue.
constexpr int kTextColourNumber = 3039;

// Prefers the installed theme; with none installed, a paint manager is built from the desktop's
// colours and asked for the same colour.
theme::ColorRef ThemeTextColour() {
  if (const theme::PaintManager* installed = theme::InstalledTheme()) {
    return installed->KitColor(kTextColourNumber);
  }
  return theme::PaintManager(theme::DesktopColors()).KitColor(kTextColourNumber);
}

}  // namespace

bool UpdateTextsTakeBrandBlue(theme::ColorRef themeColour) {
  // Red 40 gives true and the brand blue; red 200 gives false, and the dialog's own colours stay.
  return theme::RedOf(themeColour) < 128;
}

std::wstring UpdateInfoText(const std::wstring& format, const std::wstring& version) {
  std::wstring text = format;
  // Each search starts after the version just put in, so a version that itself contains "%s" is
  // not replaced again. For example, "v%s ready %s" with "2.1" becomes "v2.1 ready 2.1", the
  // second match being found from index 4.
  for (std::size_t at = text.find(L"%s"); at != std::wstring::npos;
       at = text.find(L"%s", at + version.size())) {
    text.replace(at, 2, version);
  }
  return text;
}

CDlgUpdate::CDlgUpdate(const std::wstring& versionText, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Text(L"UPDATE")) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* heading = new wxStaticText(this, kHeadingLabel, Text(L"UPDATE") + L" - v" + versionText,
                                   wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  heading->SetFont(heading->GetFont().Bold().Scaled(1.6f));
  column->Add(heading, 0, wxEXPAND | wxALL, kUpdateBorder);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* picture = new wxStaticBitmap(
      this, kPictureLabel,
      wxArtProvider::GetBitmapBundle(wxART_INFORMATION, wxART_MESSAGE_BOX,
                                     wxSize(kPictureSize, kPictureSize)));
  row->Add(picture, 0, wxRIGHT, kUpdateBorder);
  auto* info = new wxStaticText(this, kInfoLabel,
                                UpdateInfoText(Text(L"UPDATE_INFO"), versionText));
  info->SetFont(info->GetFont().Scaled(1.25f));
  // The wrap width is given in device-independent pixels, so the text wraps at the same visual
  // width at any display scale.
  info->Wrap(FromDIP(420));
  row->Add(info, 1);
  column->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, kUpdateBorder);
  if (UpdateTextsTakeBrandBlue(ThemeTextColour())) {
    const wxColour brandBlue(theme::RedOf(theme::kBrandBlue), theme::GreenOf(theme::kBrandBlue),
                             theme::BlueOf(theme::kBrandBlue));
    heading->SetForegroundColour(brandBlue);
    info->SetForegroundColour(brandBlue);
  }
  // Its control number (123132) is beyond the toolkit's ids: the dialog keeps the box itself.
  dontCheckBox_ = new wxCheckBox(this, wxID_ANY, Text(L"DONT_UPDATE"));
  column->Add(dontCheckBox_, 0, wxLEFT | wxRIGHT | wxBOTTOM, kUpdateBorder);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* update = new wxButton(this, kUpdateButton, Text(L"UPDATE"));
  update->SetFont(update->GetFont().Bold());
  update->SetDefault();
  buttons->Add(update, 1, wxRIGHT, kUpdateBorder);
  buttons->Add(new wxButton(this, wxID_CANCEL, Text(L"IDCANCEL")), 1);
  column->Add(buttons, 0, wxEXPAND | wxALL, kUpdateBorder);
  SetSizerAndFit(column);
  // Makes Enter and Escape map to the Update and Cancel ids, which the handlers below turn into
  // Finish calls.
  SetAffirmativeId(kUpdateButton);
  SetEscapeId(wxID_CANCEL);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_OK); }, kUpdateButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, wxID_CANCEL);
  // This handler does not call Skip, so the default close handling never runs. Closing only ends
  // the dialog with Cancel, the same way the Cancel button does.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(wxID_CANCEL); });
  update->SetFocus();
  CentreOnParent();
}

void CDlgUpdate::Finish(int code) {
  // The box is read on every way out, Cancel included, so ticking it and cancelling still turns
  // checks off.
  if (dontCheckBox_->GetValue()) {
    theSettings.UpdateAndSave([](BatchSettings& s) { s.disableUpdates = 1; });
  }
  // A modal dialog returns the code from ShowModal; a modeless one keeps it as its return code and
  // is only hidden.
  if (IsModal()) {
    EndModal(code);
  } else {
    SetReturnCode(code);
    Hide();
  }
}
