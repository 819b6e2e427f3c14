/*
 * Builds the Tools panel with two buttons. Rename Files opens a modal CRenameDialog. Watermarks
 * runs the watermark sheet on the path that currentPicture_ returns at the moment of the click.
 * SetPictureLoaded enables or disables Watermarks.
 */
#include "shell/picture_pages/tools_page.h"

#include <utility>

#include <wx/button.h>
#include <wx/sizer.h>

#include "shell/picture_pages/option_page_ids.h"
#include "shell/picture_pages/page_texts.h"
#include "shell/picture_pages/rename_dialog.h"
#include "shell/picture_pages/watermark_sheet.h"

CPageTools::CPageTools(wxWindow* parent, std::function<std::filesystem::path()> currentPicture)
    : wxPanel(parent, wxID_ANY), currentPicture_(std::move(currentPicture)) {
  rename_ = new wxButton(this, page_ids::kRenameFiles, wxString());
  watermarks_ = new wxButton(this, page_ids::kWatermarks, wxString());
  // Watermarks starts disabled, and only SetPictureLoaded(true) enables it.
  watermarks_->Disable();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(rename_, 0, wxRIGHT, FromDIP(8));
  row->Add(watermarks_);
  auto* page = new wxBoxSizer(wxVERTICAL);
  page->Add(row, 0, wxALL, FromDIP(8));
  SetSizer(page);
  ApplyTexts();
  rename_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRenameFiles(); });
  watermarks_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunWatermarkSheet(this, currentPicture_()); });
}

void CPageTools::ApplyTexts() {
  rename_->SetLabel(PageText(L"IDC_STATIC_RENAME"));
  watermarks_->SetLabel(PageText(L"WATERMARS"));
  // New labels can change the buttons' widths, so the row is laid out again.
  Layout();
}

void CPageTools::SetPictureLoaded(bool loaded) { watermarks_->Enable(loaded); }

void CPageTools::OnRenameFiles() {
  CRenameDialog dialog(this);
  // The dialog's result is not used.
  dialog.ShowModal();
}
