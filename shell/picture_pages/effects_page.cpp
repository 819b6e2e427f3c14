/*
 * Builds the Effects page: two boxes whose clicks flip the matching flag in theSettings through
 * the rotate page model's toggles and then ask for a preview redraw. The settings are changed with
 * Update, and this page does not save them.
 */
#include "shell/picture_pages/effects_page.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/sizer.h>

#include "services/app_settings.h"
#include "shell/picture_pages/option_page_ids.h"
#include "shell/picture_pages/page_texts.h"
#include "shell/picture_pages/rotate_page_model.h"

CPageEffects::CPageEffects(wxWindow* parent, std::function<void()> redrawPreview)
    : wxPanel(parent, wxID_ANY), redrawPreview_(std::move(redrawPreview)) {
  grayscale_ = new wxCheckBox(this, page_ids::kGrayscale, wxString());
  normalize_ = new wxCheckBox(this, page_ids::kNormalize, wxString());
  auto* page = new wxBoxSizer(wxVERTICAL);
  page->Add(grayscale_, 0, wxALL, FromDIP(8));
  page->Add(normalize_, 0, wxLEFT | wxRIGHT, FromDIP(8));
  SetSizer(page);
  ApplyTexts();
  // The boxes and their settings start clear and move together.
  const auto flip = [this](void (*toggle)(BatchSettings&)) {
    theSettings.Update(toggle);
    if (redrawPreview_) redrawPreview_();
  };
  grayscale_->Bind(wxEVT_CHECKBOX, [flip](wxCommandEvent&) { flip(picture_pages::ToggleGrayscale); });
  normalize_->Bind(wxEVT_CHECKBOX, [flip](wxCommandEvent&) { flip(picture_pages::ToggleNormalize); });
}

void CPageEffects::ApplyTexts() {
  grayscale_->SetLabel(PageText(L"IDC_GRAYSCALE"));
  normalize_->SetLabel(PageText(L"IDC_NORMOLIZE"));
}
