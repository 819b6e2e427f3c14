/*
 * Draws a highlight-coloured rectangle around whichever watched control holds the focus, both on
 * the host and on each cover window painted over it. The constructor keeps the host, the watched
 * controls and the covers as weak references in a shared State, and every bound handler holds that
 * State, so it lives as long as the handlers do. A child's focus change or a watched control's
 * focus loss queues a repaint, and each paint asks FocusedControl which control to ring.
 */
#include "shell/window/focus_ring.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace {

constexpr int kRingWidth = 2;
constexpr int kRingOutset = 3;  // from the control's edge to the middle of the ring's line

}  // namespace

FocusRing::FocusRing(wxWindow& host, const std::vector<wxWindow*>& watched,
                     const std::vector<wxWindow*>& covers)
    : state_(std::make_shared<State>()) {
  state_->host = &host;
  for (wxWindow* control : watched) {
    if (control != nullptr) state_->watched.emplace_back(control);
  }
  for (wxWindow* cover : covers) {
    if (cover != nullptr) state_->covers.emplace_back(cover);
  }
  const std::shared_ptr<const State> state = state_;
  for (wxWindow* canvas : covers) {
    if (canvas == nullptr) continue;
    // The cover's own painting runs too.
    canvas->Bind(wxEVT_PAINT, [state, canvas](wxPaintEvent& event) {
      state->Draw(*canvas);
      event.Skip();
    });
  }
  host.Bind(wxEVT_PAINT, [state, &host](wxPaintEvent&) { state->Draw(host); });
  host.Bind(wxEVT_CHILD_FOCUS, [state](wxChildFocusEvent& event) {
    event.Skip();
    state->Refresh();
  });
  for (wxWindow* control : watched) {
    if (control == nullptr) continue;
    control->Bind(wxEVT_KILL_FOCUS, [state](wxFocusEvent& event) {
      event.Skip();
      state->Refresh();
    });
  }
}

wxWindow* FocusRing::State::FocusedControl() const {
  wxWindow* focus = wxWindow::FindFocus();
  if (focus == nullptr) return nullptr;
  for (const wxWeakRef<wxWindow>& control : watched) {
    // The first shown watched control that is or contains the focused window is the one ringed;
    // hidden controls are passed over.
    if (control && control->IsShown() && (focus == control.get() || control->IsDescendant(focus))) {
      return control.get();
    }
  }
  return nullptr;
}

void FocusRing::State::Draw(wxWindow& canvas) const {
  wxPaintDC dc(&canvas);
  const wxWindow* control = FocusedControl();
  if (control == nullptr || !host) return;
  wxRect ring = control->GetRect().Inflate(kRingOutset);
  // The ring is taken from the control's rect in the host's frame; a cover paints in its own
  // coordinates, so the ring is shifted back by the cover's position.
  if (&canvas != host.get()) ring.Offset(-canvas.GetPosition());
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), kRingWidth));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(ring);
}

void FocusRing::State::Refresh() const {
  if (!host) return;
  // After the focus has moved: the events come before the toolkit has moved it. A call
  // queued on the host is dropped with the host.
  host->CallAfter([host = host.get(), covers = covers] {
    host->Refresh();
    for (const wxWeakRef<wxWindow>& canvas : covers) {
      if (canvas) canvas->Refresh();
    }
  });
}
