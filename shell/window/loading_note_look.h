// How the note that the message preview is loading looks, wherever it is drawn: the view's
// white ground with the note centred in grey.
#pragma once

#include <wx/dc.h>
#include <wx/settings.h>

inline void DrawLoadingNote(wxDC& dc, const wxRect& area, const wxString& note, const wxFont& font) {
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  dc.SetFont(font);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  dc.DrawLabel(note, area, wxALIGN_CENTRE);
}
