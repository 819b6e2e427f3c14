// The accent band across the top of a page: a title, a back button and a settings button.
#pragma once

#include <string>

#include <wx/window.h>

#include "shell/widget_kit/ui_text_registry.h"

namespace widget_kit {

class CUiToolButton;

class CUiHeaderBand : public wxWindow {
 public:
  CUiHeaderBand(wxWindow* parent, wxWindowID id, wxWindowID backId, wxWindowID settingsId);

  void SetTitleKey(const std::wstring& key);
  void ShowBackButton(bool show);
  // Applies the language's texts again, lays out and repaints.
  void Relocalize();
  CUiToolButton* BackButton() const { return back_; }
  CUiToolButton* SettingsButton() const { return settings_; }

 private:
  void LayoutButtons();
  void OnPaint(wxPaintEvent& event);

  CUiToolButton* back_;
  CUiToolButton* settings_;
  std::wstring titleKey_;
  UiTextRegistry texts_;
};

}  // namespace widget_kit
