#include "shell/window/preview_loading_pane.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

PreviewLoadingPane::PreviewLoadingPane(wxWindow* parent, wxWindowID id, const wxString& note)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      note_(note) {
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
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  dc.DrawLabel(note_, wxRect(GetClientSize()), wxALIGN_CENTRE);
}
