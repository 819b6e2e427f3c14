// Stands where the message preview's web view will be while the web engine starts: the
// view's white ground with a short centred note, instead of an empty pane.
#pragma once

#include <wx/window.h>

class PreviewLoadingPane final : public wxWindow {
 public:
  PreviewLoadingPane(wxWindow* parent, wxWindowID id, const wxString& note);

  // The note; a new language's text is shown at once.
  void SetLabel(const wxString& note) override;
  wxString GetLabel() const override { return note_; }
  // Only a note: the keyboard passes it by.
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

 private:
  void OnPaint(wxPaintEvent& event);

  wxString note_;
};
