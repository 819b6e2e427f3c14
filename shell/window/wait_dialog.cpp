/*
 * Builds a small caption-only wait box with a spinning indicator and a Cancel button. Cancel and a
 * close request both only call the caller's callback; they do not hide or destroy the box
 * themselves. The spinner runs only while the box is shown, and it starts and stops with each show
 * and hide event.
 */
#include "shell/window/wait_dialog.h"

#include <wx/activityindicator.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include "services/locale_manager.h"

CWaitDlg::CWaitDlg(wxWindow* parent, std::function<void()> onCancel)
    : wxDialog(parent, wxID_ANY, LocaleManager::Instance().GetText(L"APP_NAME"),
               wxDefaultPosition, wxDefaultSize, wxCAPTION),
      onCancel_(std::move(onCancel)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* spinner = new wxActivityIndicator(this, wxID_ANY, wxDefaultPosition, wxSize(48, 48));
  sizer->Add(spinner, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 16);
  auto* cancel = new wxButton(this, wxID_CANCEL, LocaleManager::Instance().GetText(L"IDCANCEL"));
  sizer->Add(cancel, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizerAndFit(sizer);
  // The scan hides the box; Cancel only stops the scan.
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (onCancel_) onCancel_();
  });
  // Skip is not called, so a close request neither hides nor destroys the box; the callback
  // decides.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    if (onCancel_) onCancel_();
  });
  Bind(wxEVT_SHOW, [spinner](wxShowEvent& event) {
    if (event.IsShown()) {
      spinner->Start();
    } else {
      spinner->Stop();
    }
    // Skipped so that the dialog's own handling of the show event still runs.
    event.Skip();
  });
}
