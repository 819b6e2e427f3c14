// A ring in the selection colour around whichever watched control holds the keyboard focus,
// drawn in the gap the layout leaves around it: the folder tree and the message list show
// their focus only as a faint line inside a row, or not at all.
#pragma once

#include <memory>
#include <vector>

#include <wx/weakref.h>
#include <wx/window.h>

class FocusRing {
 public:
  // The ring is drawn on host, the controls' parent, and on the covers, host's children that
  // lie in the ring's way (the splitter line). The handlers keep what they need: the ring may
  // go before the windows.
  FocusRing(wxWindow& host, const std::vector<wxWindow*>& watched, const std::vector<wxWindow*>& covers);

 private:
  struct State {
    wxWeakRef<wxWindow> host;
    std::vector<wxWeakRef<wxWindow>> watched;
    std::vector<wxWeakRef<wxWindow>> covers;
    wxWindow* FocusedControl() const;
    void Draw(wxWindow& canvas) const;
    void Refresh() const;
  };
  std::shared_ptr<State> state_;
};
