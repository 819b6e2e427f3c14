/*
 * Implements the preview control. A request goes to the loader, whose callback runs on the loader
 * thread and only queues the result to this window. On the window's thread, OnImageLoaded drops
 * results older than the newest request, takes a loaded picture through SetImage and tells the
 * parent. SetImage shrinks the held picture to the control once. Each paint copies it, runs the
 * effects on the copy and draws it where PreviewTarget places it, so an effect change shows on the
 * next paint without a reload.
 */
#include "shell/picture_pages/dib_static.h"

#include <memory>
#include <utility>

#include <wx/dcclient.h>

#include "imagekit/ops/thumbnail.h"
#include "picture/image_effects.h"
#include "picture/load_any_image.h"
#include "services/app_settings.h"
#include "shell/picture_pages/preview_geometry.h"
#include "shell/picture_pages/wx_picture.h"
#include "shell/window/window_ids.h"

namespace ids = window_ids;

namespace {

// The payload of WM_PREVIEW_IMAGE: freed with the event, also when it is stale or dropped.
using QueuedResult = std::shared_ptr<picture::PreviewLoadResult>;

}  // namespace

// The loader's callback forwards to DeliverResult and runs on the loader thread.
CDIBStatic::CDIBStatic() : loader_([this](std::unique_ptr<picture::PreviewLoadResult> r) { DeliverResult(std::move(r)); }) {}

CDIBStatic::CDIBStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) : CDIBStatic() {
  Create(parent, id, pos, size);
}

bool CDIBStatic::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!wxWindow::Create(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE)) return false;
  Bind(wxEVT_PAINT, &CDIBStatic::OnPaint, this);
  Bind(wxEVT_THREAD, &CDIBStatic::OnImageLoaded, this, ids::WM_PREVIEW_IMAGE);
  // Sent as a wxEVT_BUTTON with this control's id, which as a command event propagates up to the
  // parent; nothing is sent until a picture has been drawn.
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
    event.Skip();
    // A drawn picture is a button of its parent.
    if (!notifyClicks_) return;
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
  });
  // Set last, after the handlers are bound, so DeliverResult queues nothing before they exist.
  attached_ = true;
  return true;
}

CDIBStatic::~CDIBStatic() { StopLoader(); }

void CDIBStatic::QueueLoad(const std::filesystem::path& path) { loader_.QueueLoad(path); }

void CDIBStatic::DeliverResult(std::unique_ptr<picture::PreviewLoadResult> result) {
  // Loader thread: only queues; without a window the result is dropped.
  if (!attached_.load()) return;
  auto* event = new wxThreadEvent(wxEVT_THREAD, ids::WM_PREVIEW_IMAGE);
  event->SetPayload(QueuedResult(std::move(result)));
  wxQueueEvent(this, event);
}

void CDIBStatic::OnImageLoaded(wxThreadEvent& event) {
  const auto result = event.GetPayload<QueuedResult>();
  // A result from a request that a newer QueueLoad has replaced is dropped, and the parent is not
  // told of it.
  if (!result || !loader_.IsCurrent(*result)) return;
  if (result->loaded && result->image) SetImage(*result->image);
  wxWindow* parent = GetParent();
  if (parent == nullptr) return;
  // The parent also hears of failures: the loaded flag is 0 and the held picture is unchanged.
  auto* loaded = new wxThreadEvent(wxEVT_THREAD, ids::WM_PREVIEW_LOADED);
  loaded->SetInt(result->loaded ? 1 : 0);
  // For example, 96 x 72 dpi packs to 96 | 72 << 16 = 4718688.
  loaded->SetExtraLong(static_cast<long>(result->xDpi | (static_cast<std::uint32_t>(result->yDpi) << 16)));
  wxQueueEvent(parent, loaded);
}

bool CDIBStatic::LoadImageSync(const std::filesystem::path& path) {
  CxImage image;
  if (!LoadAnyImage(path, image)) {
    Refresh();
    return false;
  }
  SetImage(image);
  return true;
}

void CDIBStatic::SetImage(CxImage& picture) {
  picture_.Transfer(picture);
  // Before Create the client size counts as 0 x 0.
  const wxSize client = attached_.load() ? GetClientSize() : wxSize(0, 0);
  const picture_pages::PreviewFit fit =
      picture_pages::FitPreview(client.GetWidth(), client.GetHeight(), picture_.GetWidth(), picture_.GetHeight());
  // Read after the transfer but before Thumbnail shrinks the picture, so these keep the original
  // size.
  pictureWidth_ = picture_.GetWidth();
  pictureHeight_ = picture_.GetHeight();
  scaleX_ = fit.scaleX;
  scaleY_ = fit.scaleY;
  // The picture is shrunk in place only when the fit is at least 1 x 1; otherwise it is held at
  // full size.
  if (fit.width >= 1 && fit.height >= 1) {
    const RgbQuad background = theSettings.Read([](const BatchSettings& s) { return picture_pages::PreviewBackground(s); });
    imagekit::Thumbnail(picture_, fit.width, fit.height, background);
  }
  Refresh();
}

void CDIBStatic::Refresh(bool eraseBackground, const wxRect* rect) {
  if (attached_.load()) wxWindow::Refresh(eraseBackground, rect);
}

void CDIBStatic::StopLoader() {
  loader_.Stop();
  // Also removes results already queued, so none reaches OnImageLoaded after the stop.
  if (attached_.load()) DeletePendingEvents();
}

void CDIBStatic::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  RenderPreview(dc, HasPicture());
}

void CDIBStatic::RenderPreview(wxDC& dc, bool draw) {
  const wxSize client = GetClientSize();
  // Passing a 0 x 0 picture asks FitPreview only for the drawable area of the client.
  const picture_pages::PreviewFit area = picture_pages::FitPreview(client.GetWidth(), client.GetHeight(), 0, 0);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  // Drawn at 1,1, the same offset the picture uses below, so the picture sits inside the white
  // area.
  dc.DrawRectangle(1, 1, area.width, area.height);
  if (!draw) return;
  // Clicks are forwarded from the first drawn picture on, and nothing here turns this off again.
  notifyClicks_ = true;
  CxImage shown;
  // Effects run on a copy, so the held picture is never altered and each paint starts from it.
  shown.Copy(picture_);
  if (applyEffects_) ApplyImageEffects(shown, scaleX_, scaleY_);
  const picture_pages::PreviewRect target =
      picture_pages::PreviewTarget(area.width, area.height, shown.GetWidth(), shown.GetHeight());
  const wxImage image = ScaledWxImage(shown, target.width, target.height);
  if (image.IsOk()) dc.DrawBitmap(wxBitmap(image), 1 + target.x, 1 + target.y, true);
}
