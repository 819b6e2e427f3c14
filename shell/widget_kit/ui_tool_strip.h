// A horizontal strip of tool buttons and separators, with a group placed at its right end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/window.h>

#include "shell/widget_kit/ui_colors.h"
#include "shell/widget_kit/ui_text_registry.h"

namespace widget_kit {

class CUiToolButton;

class CUiToolStrip : public wxWindow {
 public:
  CUiToolStrip(wxWindow* parent, wxWindowID id);
  ~CUiToolStrip() override;

  // A new button with the key's text (bound in the strip's registry) and, when a tooltip key
  // is given, a tooltip; the strip owns it.
  CUiToolButton* AddButton(wxWindowID id, int glyph, const std::wstring& textKey,
                           UiColor glyphColor = colors::kAccent,
                           const std::wstring& tooltipKey = {});
  void AddSeparator();
  // Items added after this go to the strip's right end.
  void AddRightGroup();
  // Places the buttons and repaints.
  void LayoutItems();
  const UiTextRegistry& Texts() const { return texts_; }

 private:
  struct Item {
    CUiToolButton* button = nullptr;
    bool separator = false;
    bool rightGroup = false;
  };

  void OnPaint(wxPaintEvent& event);

  std::vector<Item> items_;
  UiTextRegistry texts_;
};

}  // namespace widget_kit
