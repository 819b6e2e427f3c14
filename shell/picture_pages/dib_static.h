// The preview control: one picture fitted into the control, drawn through the picture
// settings' effects each time it paints; pictures load at once or on a loader thread of its
// own, whose results reach the control only as queued events of its window's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include <wx/window.h>

#include "imagekit/image.h"
#include "picture/preview_loader.h"

class wxThreadEvent;

class CDIBStatic : public wxWindow {
 public:
  // Not attached to a window until Create: it draws nothing and drops its loader's results.
  CDIBStatic();
  CDIBStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
  // Stops the loader first.
  ~CDIBStatic() override;

  // Asks for the picture on the loader thread. When the newest request's load ends, a
  // loaded picture is shown, and the parent gets a wxEVT_THREAD event with id
  // WM_PREVIEW_LOADED: GetInt() the loaded flag, GetExtraLong() xDpi | yDpi << 16.
  void QueueLoad(const std::filesystem::path& path);
  // Loads on the calling thread (the window's); a failure keeps the picture held before.
  bool LoadImageSync(const std::filesystem::path& path);
  // Takes the picture over (leaving it empty), fits it into the control and draws it.
  void SetImage(CxImage& picture);
  // Draws the held picture again, or only the background when it holds none.
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
  // Stops and joins the loader (ending a running outside converter) and drops the results
  // still queued for the control.
  void StopLoader();

  // Whether the drawing goes through ApplyImageEffects (on by default).
  void SetApplyEffects(bool apply) { applyEffects_ = apply; }
  bool IsAttached() const { return attached_.load(); }
  bool HasPicture() const { return picture_.GetWidth() != 0 && picture_.GetHeight() != 0; }
  // The picture as held, already fitted to the control.
  const CxImage& picture() const { return picture_; }
  // Size of the last picture taken, before fitting.
  std::uint32_t pictureWidth() const { return pictureWidth_; }
  std::uint32_t pictureHeight() const { return pictureHeight_; }
  // Factors from the picture to the control, passed to ApplyImageEffects.
  double scaleX() const { return scaleX_; }
  double scaleY() const { return scaleY_; }
  // The newest request's generation: 1 before any request.
  std::uint32_t generation() const { return loader_.Generation(); }

  bool AcceptsFocus() const override { return false; }

 private:
  void DeliverResult(std::unique_ptr<picture::PreviewLoadResult> result);
  void OnImageLoaded(wxThreadEvent& event);
  void OnPaint(wxPaintEvent& event);
  void RenderPreview(wxDC& dc, bool draw);

  CxImage picture_;
  std::uint32_t pictureWidth_ = 0;
  std::uint32_t pictureHeight_ = 0;
  bool applyEffects_ = true;
  bool notifyClicks_ = false;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
  std::atomic<bool> attached_{false};
  // Last: stopped and joined before the members above go.
  picture::PreviewLoader loader_;
};
