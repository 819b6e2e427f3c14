/*
 * Shows a picture in a modal dialog sized from the screen it opens on, with a single child canvas
 * kept at the picture's aspect ratio. The constructor places the window through
 * PlacePreviewWindow. Each size event runs FitCanvas, which centres the canvas through
 * FitPreviewCanvas, and painting scales the picture to the canvas's current size. The picture is
 * held by reference, so the caller's object must outlive the dialog.
 */
#include "shell/picture_pages/preview_dialog.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>

#include "shell/picture_pages/page_controls.h"
#include "shell/picture_pages/preview_dialog_geometry.h"
#include "shell/picture_pages/wx_picture.h"

using namespace picture_pages;

CPreviewDlg::CPreviewDlg(wxWindow* parent, const CxImage& picture)
    : wxDialog(parent, wxID_ANY, PageText(L"RES_PREVIEW"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      picture_(picture) {
  SetBackgroundColour(*wxLIGHT_GREY);
  canvas_ = new wxWindow(this, kCanvasId, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE);
  canvas_->SetName(L"Image Preview Canvas");
  canvas_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  canvas_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaintCanvas(); });
  // The screen holding the parent is used, or the one holding the dialog when there is no parent,
  // and the first display when none is found. The placement is offset by that display's origin.
  const int display = wxDisplay::GetFromWindow(parent != nullptr ? parent : this);
  const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetGeometry();
  const PreviewRect window =
      PlacePreviewWindow(picture_.GetWidth(), picture_.GetHeight(), screen.GetWidth(), screen.GetHeight());
  SetSize(screen.GetX() + window.x, screen.GetY() + window.y, window.width, window.height);
  // Not skipped: the toolkit would stretch a lone child over the whole client area.
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) { FitCanvas(); });
  // A click anywhere closes it, and so do Enter and Escape.
  for (wxWindow* target : {static_cast<wxWindow*>(this), canvas_}) {
    target->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { EndModal(wxID_OK); });
  }
  // The char hook sees keys before the focused control does, so Enter and Escape close the dialog
  // from anywhere. Enter gives OK and Escape gives Cancel, while other keys go on as usual.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE) {
      EndModal(key == WXK_ESCAPE ? wxID_CANCEL : wxID_OK);
      return;
    }
    event.Skip();
  });
  FitCanvas();
}

void CPreviewDlg::FitCanvas() {
  if (canvas_ == nullptr) return;
  const wxSize client = GetClientSize();
  const PreviewRect rect =
      FitPreviewCanvas(picture_.GetWidth(), picture_.GetHeight(), client.GetWidth(), client.GetHeight());
  canvas_->SetSize(rect.x, rect.y, rect.width, rect.height);
  canvas_->Refresh();
}

void CPreviewDlg::OnPaintCanvas() {
  // Buffered painting keeps the white clear and the picture draw from flickering. The clear fills
  // the whole canvas; an image that could not be scaled leaves it white.
  wxAutoBufferedPaintDC dc(canvas_);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  const wxSize size = canvas_->GetClientSize();
  const wxImage image = ScaledWxImage(picture_, size.GetWidth(), size.GetHeight());
  if (image.IsOk()) dc.DrawBitmap(wxBitmap(image), 0, 0, true);
}
