// A status bar with a counted label, a detail text and a hint; a click sends its button event.
#pragma once

#include <cstdint>
#include <string>

#include <wx/window.h>

namespace widget_kit {

class CUiStatusBar : public wxWindow {
 public:
  CUiStatusBar(wxWindow* parent, wxWindowID id, std::wstring labelKey);

  void SetCount(std::int32_t count);
  void SetDetail(const std::wstring& detail);
  void SetHint(const std::wstring& hint);

 private:
  void OnPaint(wxPaintEvent& event);

  std::wstring labelKey_;
  std::int32_t count_ = 0;
  std::wstring detail_;
  std::wstring hint_;
};

}  // namespace widget_kit
