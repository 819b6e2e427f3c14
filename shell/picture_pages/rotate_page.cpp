/*
 * Builds the Rotate panel: a row of five turn buttons and the Auto Rotate box. Each turn button
 * passes a function from rotate_page_model to theSettings.Update and then calls redrawPreview_,
 * which may be empty and is then skipped. Turning Auto Rotate on disables all five buttons, and
 * turning it off enables them again.
 */
#include "shell/picture_pages/rotate_page.h"

#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

#include "shell/picture_pages/angle_dialog.h"
#include "shell/picture_pages/option_page_ids.h"
#include "shell/picture_pages/page_texts.h"
#include "shell/picture_pages/rotate_page_model.h"

namespace {

// These are the buttons that Auto Rotate disables. They are looked up by id with FindWindow, so
// each id must belong to a button that the constructor makes.
constexpr int kTurnButtons[] = {page_ids::kRotateLeft, page_ids::kRotateRight, page_ids::kMirror,
                                page_ids::kFlip, page_ids::kFreeAngle};

}  // namespace

CPageRoate::CPageRoate(wxWindow* parent, std::function<void()> redrawPreview)
    : wxPanel(parent, wxID_ANY), redrawPreview_(std::move(redrawPreview)) {
  struct Turn {
    int id;
    const char* glyph;  // the button's picture: an arrow character
  };
  const Turn turns[] = {{page_ids::kRotateLeft, "\u21B6"},
                        {page_ids::kRotateRight, "\u21B7"},
                        {page_ids::kMirror, "\u21C4"},
                        {page_ids::kFlip, "\u21C5"},
                        {page_ids::kFreeAngle, "\u2220"}};
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  for (const Turn& turn : turns) {
    // wxBU_EXACTFIT keeps each glyph button only as wide as its label.
    auto* button = new wxButton(this, turn.id, wxString::FromUTF8(turn.glyph), wxDefaultPosition,
                                wxDefaultSize, wxBU_EXACTFIT);
    row->Add(button, 0, wxRIGHT, FromDIP(6));
  }
  autoRotate_ = new wxCheckBox(this, page_ids::kAutoRotate, wxString());
  auto* page = new wxBoxSizer(wxVERTICAL);
  page->Add(row, 0, wxALL, FromDIP(8));
  page->Add(autoRotate_, 0, wxLEFT | wxRIGHT, FromDIP(8));
  SetSizer(page);
  // ApplyTexts uses autoRotate_, so it must run after the box is created.
  ApplyTexts();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Change(picture_pages::RotateLeft); }, page_ids::kRotateLeft);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Change(picture_pages::RotateRight); }, page_ids::kRotateRight);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Change(picture_pages::ToggleMirror); }, page_ids::kMirror);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Change(picture_pages::ToggleFlip); }, page_ids::kFlip);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFreeAngle(); }, page_ids::kFreeAngle);
  autoRotate_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAutoRotate(); });
}

void CPageRoate::ApplyTexts() { autoRotate_->SetLabel(PageText(L"IDC_CHECK_AUTO_ROTATE")); }

// change is a plain function pointer, so only functions of the form void(BatchSettings&) fit here,
// such as RotateLeft or ToggleFlip.
void CPageRoate::Change(void (*change)(BatchSettings&)) {
  theSettings.Update(change);
  if (redrawPreview_) redrawPreview_();
}

void CPageRoate::OnFreeAngle() {
  CAngleDlg dialog(this);
  // The preview is redrawn only when the dialog ends with OK.
  if (dialog.ShowModal() == wxID_OK && redrawPreview_) redrawPreview_();
}

void CPageRoate::OnAutoRotate() {
  // turnsLocked stays false unless Update runs the lambda, in which case it takes SetAutoRotate's
  // result.
  bool turnsLocked = false;
  theSettings.Update([&](BatchSettings& s) {
    turnsLocked = picture_pages::SetAutoRotate(s, autoRotate_->GetValue());
  });
  // All five buttons get the same state: disabled while Auto Rotate is on, enabled while it is
  // off.
  for (const int id : kTurnButtons) FindWindow(id)->Enable(!turnsLocked);
  if (redrawPreview_) redrawPreview_();
}
