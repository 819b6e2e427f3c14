/*
 * Paints a note over the pane's whole client area, and repaints only when the note's text changes.
 */
#include "shell/window/preview_loading_pane.h"

#include <wx/dcclient.h>

#include "shell/window/loading_note_look.h"

PreviewLoadingPane::PreviewLoadingPane(wxWindow* parent, wxWindowID id, const wxString& note)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      note_(note) {
  // With a paint-style background nothing is erased by the system, so OnPaint draws every pixel.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &PreviewLoadingPane::OnPaint, this);
}

void PreviewLoadingPane::SetLabel(const wxString& note) {
  if (note == note_) return;
  note_ = note;
  Refresh();
}

void PreviewLoadingPane::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  DrawLoadingNote(dc, wxRect(GetClientSize()), note_, GetFont());
}
