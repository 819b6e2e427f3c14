#include "shell/window/language_text.h"
#include "shell/window/update_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "services/app_settings.h"
#include "services/locale_manager.h"

namespace {

constexpr int kHeadingLabel = 1088;
constexpr int kInfoLabel = 1109;
constexpr int kUpdateBorder = 12;
const wxColour kHeadingColour(0, 122, 217);


}  // namespace

std::wstring UpdateInfoText(const std::wstring& format, const std::wstring& version) {
  std::wstring text = format;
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
  heading->SetForegroundColour(kHeadingColour);
  column->Add(heading, 0, wxEXPAND | wxALL, kUpdateBorder);
  auto* info = new wxStaticText(this, kInfoLabel,
                                UpdateInfoText(Text(L"UPDATE_INFO"), versionText));
  info->SetFont(info->GetFont().Scaled(1.25f));
  info->SetForegroundColour(kHeadingColour);
  info->Wrap(FromDIP(420));
  column->Add(info, 0, wxLEFT | wxRIGHT | wxBOTTOM, kUpdateBorder);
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
  SetAffirmativeId(kUpdateButton);
  SetEscapeId(wxID_CANCEL);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_OK); }, kUpdateButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(wxID_CANCEL); });
  update->SetFocus();
  CentreOnParent();
}

void CDlgUpdate::Finish(int code) {
  if (dontCheckBox_->GetValue()) {
    theSettings.UpdateAndSave([](BatchSettings& s) { s.disableUpdates = 1; });
  }
  if (IsModal()) {
    EndModal(code);
  } else {
    SetReturnCode(code);
    Hide();
  }
}
