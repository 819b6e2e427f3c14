/*
 * Paints a "loading" note over a native web view after the engine has drawn each frame, and takes
 * the note away once a real page shows. Attach connects an after-draw handler to the view's draw
 * signal. Show and Hide switch the note and ask for a redraw. While a page is awaited, each draw
 * first samples the area the engine just drew: a frame of one colour keeps the note, and anything
 * else ends the wait and calls the caller back from the event loop. The note is rendered once into
 * a cached picture that is reused until its text, size or scale changes.
 */
#include "shell/window/web_view_loading_note.h"

#include <algorithm>
#include <cmath>

#include <glib-object.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

#include "shell/window/loaded_symbol.h"
#include "shell/window/loading_note_look.h"

namespace {

// The drawing library's 32-bit ARGB image format.
constexpr int kArgb32 = 0;
constexpr int kNearestFilter = 3;
// The alpha byte of a 32-bit pixel.
constexpr std::uint32_t kOpaque = 0xff000000u;

struct CairoMatrix {
  double xx, yx, xy, yy, x0, y0;
};

struct DrawingCalls {
  template <typename Function>
  static Function Find(const char* name) {
    return LoadedSymbol<Function>(name);
  }
  void* (*target)(void*) = Find<void* (*)(void*)>("cairo_get_target");
  void (*clipExtents)(void*, double*, double*, double*, double*) =
      Find<void (*)(void*, double*, double*, double*, double*)>("cairo_clip_extents");
  void (*getMatrix)(void*, CairoMatrix*) = Find<void (*)(void*, CairoMatrix*)>("cairo_get_matrix");
  void* (*createImage)(int, int, int) = Find<void* (*)(int, int, int)>("cairo_image_surface_create");
  void* (*imageForData)(unsigned char*, int, int, int, int) =
      Find<void* (*)(unsigned char*, int, int, int, int)>("cairo_image_surface_create_for_data");
  void (*setDeviceScale)(void*, double, double) =
      Find<void (*)(void*, double, double)>("cairo_surface_set_device_scale");
  unsigned char* (*imageData)(void*) = Find<unsigned char* (*)(void*)>("cairo_image_surface_get_data");
  int (*imageStride)(void*) = Find<int (*)(void*)>("cairo_image_surface_get_stride");
  void (*flush)(void*) = Find<void (*)(void*)>("cairo_surface_flush");
  int (*surfaceStatus)(void*) = Find<int (*)(void*)>("cairo_surface_status");
  void (*destroySurface)(void*) = Find<void (*)(void*)>("cairo_surface_destroy");
  void* (*create)(void*) = Find<void* (*)(void*)>("cairo_create");
  int (*status)(void*) = Find<int (*)(void*)>("cairo_status");
  void (*destroy)(void*) = Find<void (*)(void*)>("cairo_destroy");
  void* (*patternForSurface)(void*) = Find<void* (*)(void*)>("cairo_pattern_create_for_surface");
  void (*setPatternMatrix)(void*, const CairoMatrix*) =
      Find<void (*)(void*, const CairoMatrix*)>("cairo_pattern_set_matrix");
  void (*setFilter)(void*, int) = Find<void (*)(void*, int)>("cairo_pattern_set_filter");
  void (*destroyPattern)(void*) = Find<void (*)(void*)>("cairo_pattern_destroy");
  void (*setSource)(void*, void*) = Find<void (*)(void*, void*)>("cairo_set_source");
  void (*setSourceSurface)(void*, void*, double, double) =
      Find<void (*)(void*, void*, double, double)>("cairo_set_source_surface");
  void (*paint)(void*) = Find<void (*)(void*)>("cairo_paint");
  void (*save)(void*) = Find<void (*)(void*)>("cairo_save");
  void (*restore)(void*) = Find<void (*)(void*)>("cairo_restore");
  int (*width)(void*) = Find<int (*)(void*)>("gtk_widget_get_allocated_width");
  int (*height)(void*) = Find<int (*)(void*)>("gtk_widget_get_allocated_height");
  int (*scale)(void*) = Find<int (*)(void*)>("gtk_widget_get_scale_factor");
  void (*queueDraw)(void*) = Find<void (*)(void*)>("gtk_widget_queue_draw");

  // All 27 functions are needed; with any one missing, Attach fails and no note is ever drawn.
  bool Complete() const {
    return target && clipExtents && getMatrix && createImage && imageForData && setDeviceScale &&
           imageData && imageStride && flush && surfaceStatus && destroySurface && create && status &&
           destroy && patternForSurface && setPatternMatrix && setFilter && destroyPattern &&
           setSource && setSourceSurface && paint && save && restore && width && height && scale &&
           queueDraw;
  }
};

// Looked up on first use and shared by every note.
const DrawingCalls& Drawing() {
  static const DrawingCalls calls;
  return calls;
}

gboolean AfterViewDraw(void*, void* cairo, gpointer note) {
  static_cast<WebViewLoadingNote*>(note)->AfterDraw(cairo);
  // Returning false lets any later handler of the draw signal run as well.
  return FALSE;
}

}  // namespace

ViewFrame ReadViewFrame(const std::uint32_t* pixels, int width, int height, int stridePixels) {
  // Checks every row against the first pixel and stops at the first difference. A 2 by 2 sample of
  // four equal opaque pixels gives one colour. A sample of all-zero pixels gives unreadable, since
  // its alpha is 0.
  if (pixels == nullptr || width <= 0 || height <= 0) return ViewFrame::kUnreadable;
  const std::uint32_t first = pixels[0];
  for (int y = 0; y < height; ++y) {
    // The stride is counted in pixels, so rows may be longer than width.
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stridePixels;
    if (std::any_of(row, row + width, [first](std::uint32_t pixel) { return pixel != first; })) {
      return ViewFrame::kSeveralColours;
    }
  }
  // Nothing read leaves the picture wholly transparent.
  return (first & kOpaque) == 0 ? ViewFrame::kUnreadable : ViewFrame::kOneColour;
}

bool WebViewLoadingNote::Attach(wxWindow& view, void* nativeView) {
  // Any earlier view is dropped first, so one note watches at most one view.
  Detach();
  if (nativeView == nullptr || !Drawing().Complete()) return false;
  view_ = &view;
  nativeView_ = nativeView;
  // Connected after, so the handler draws on top of what the engine has just drawn; an id of 0
  // means the connection failed.
  drawHandler_ = g_signal_connect_after(nativeView_, "draw", G_CALLBACK(AfterViewDraw), this);
  return drawHandler_ != 0;
}

void WebViewLoadingNote::Detach() {
  // The handler is disconnected before the pointers are cleared, since the handler's data is this
  // object.
  if (nativeView_ != nullptr && drawHandler_ != 0) g_signal_handler_disconnect(nativeView_, drawHandler_);
  drawHandler_ = 0;
  nativeView_ = nullptr;
  view_ = nullptr;
  shown_ = false;
  awaiting_ = false;
  gone_ = nullptr;
  // The cached picture is dropped together with the view it was sized for.
  FreeNotePicture();
}

void WebViewLoadingNote::Show(const wxString& note) {
  // Does nothing until Attach has succeeded.
  if (nativeView_ == nullptr) return;
  shown_ = true;
  note_ = note;
  // The note first appears on the frame this redraw produces.
  Drawing().queueDraw(nativeView_);
}

void WebViewLoadingNote::AwaitPaintedPage(std::function<void()> gone) {
  // Only a note on screen can be waiting for a page; otherwise the callback is dropped.
  if (!shown_) return;
  awaiting_ = true;
  gone_ = std::move(gone);
  // A frame already drawn counts.
  Drawing().queueDraw(nativeView_);
}

void WebViewLoadingNote::StopAwaiting() {
  awaiting_ = false;
  gone_ = nullptr;
}

void WebViewLoadingNote::Hide() {
  // Any pending callback is dropped, so hiding never reports a page.
  StopAwaiting();
  if (!shown_) return;
  shown_ = false;
  Drawing().queueDraw(nativeView_);
}

void WebViewLoadingNote::AfterDraw(void* cairo) {
  if (!shown_) return;
  // An unreadable frame also ends the wait, so a frame that cannot be sampled does not leave the
  // note up for good.
  if (awaiting_ && ReadFrame(cairo) != ViewFrame::kOneColour) {
    // The engine's frame stays on screen as it is; the rest of the view is drawn anew.
    PageShown();
    return;
  }
  DrawNote(cairo);
}

void WebViewLoadingNote::PageShown() {
  // The callback is moved out before StopAwaiting clears it.
  std::function<void()> gone = std::move(gone_);
  StopAwaiting();
  shown_ = false;
  // Outside the toolkit's drawing, where a new frame can be asked for: the rest of the view
  // is drawn anew, and the window hears of the page.
  view_->CallAfter([this, gone = std::move(gone)] {
    Drawing().queueDraw(nativeView_);
    if (gone) gone();
  });
}

// Samples the part of the frame this draw covers and classifies its colours. The clip extents are
// clamped to the view's size. For example, a clip of 10.5,20.2 to 110.3,60.9 in a 100 by 50 view
// gives x 10, y 20, width 90 and height 30.
ViewFrame WebViewLoadingNote::ReadFrame(void* cairo) const {
  const DrawingCalls& calls = Drawing();
  double left = 0, top = 0, right = 0, bottom = 0;
  calls.clipExtents(cairo, &left, &top, &right, &bottom);
  const int x = std::max(0, static_cast<int>(std::floor(left)));
  const int y = std::max(0, static_cast<int>(std::floor(top)));
  const int width = std::min(calls.width(nativeView_), static_cast<int>(std::ceil(right))) - x;
  const int height = std::min(calls.height(nativeView_), static_cast<int>(std::ceil(bottom))) - y;
  // An empty area counts as one colour, so a draw that covers nothing never ends the wait.
  if (width <= 0 || height <= 0) return ViewFrame::kOneColour;
  // The frame's part in this draw, one sample a point of the view (the engine's own transform
  // and the target's offset and scale are the drawing library's to apply).
  void* sample = calls.createImage(kArgb32, width, height);
  void* copier = calls.create(sample);
  void* source = calls.patternForSurface(calls.target(cairo));
  CairoMatrix toTarget{};
  calls.getMatrix(cairo, &toTarget);
  // The context's transform is shifted by the sample's origin, so sample pixel 0,0 reads the
  // target at the view's point x,y.
  toTarget.x0 += toTarget.xx * x + toTarget.xy * y;
  toTarget.y0 += toTarget.yx * x + toTarget.yy * y;
  calls.setPatternMatrix(source, &toTarget);
  // With nearest sampling, each sample pixel is one of the target's own colours, never a blend of
  // neighbours.
  calls.setFilter(source, kNearestFilter);
  calls.setSource(copier, source);
  calls.paint(copier);
  // A status of 0 is success; on failure the frame is reported as unreadable.
  const bool copied = calls.status(copier) == 0;
  calls.destroyPattern(source);
  calls.destroy(copier);
  // The image is flushed before its bytes are read directly.
  calls.flush(sample);
  ViewFrame frame = ViewFrame::kUnreadable;
  if (copied && calls.surfaceStatus(sample) == 0) {
    frame = ReadViewFrame(reinterpret_cast<const std::uint32_t*>(calls.imageData(sample)), width, height,
                          calls.imageStride(sample) / 4);
  }
  calls.destroySurface(sample);
  return frame;
}

void WebViewLoadingNote::DrawNote(void* cairo) {
  const DrawingCalls& calls = Drawing();
  const int width = calls.width(nativeView_);
  const int height = calls.height(nativeView_);
  const double scale = calls.scale(nativeView_);
  if (width <= 0 || height <= 0) return;
  // The picture is rebuilt only when the note text, the view's size or its scale differs from the
  // cached one.
  if (notePicture_ == nullptr || pictureNote_ != note_ || pictureWidth_ != width ||
      pictureHeight_ != height || pictureScale_ != scale) {
    FreeNotePicture();
    // The picture is made in device pixels: a 400 by 300 view at scale 2 gives 800 by 600.
    const int pixelWidth = static_cast<int>(std::lround(width * scale));
    const int pixelHeight = static_cast<int>(std::lround(height * scale));
    wxBitmap bitmap(pixelWidth, pixelHeight, 24);
    {
      // The memory context is scoped so that it releases the bitmap before the bitmap is converted
      // to an image.
      wxMemoryDC dc(bitmap);
      DrawLoadingNote(dc, wxRect(0, 0, pixelWidth, pixelHeight), note_, view_->GetFont().Scaled(scale));
    }
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* rgb = image.GetData();
    notePixels_.resize(static_cast<std::size_t>(pixelWidth) * pixelHeight);
    for (std::size_t i = 0; i < notePixels_.size(); ++i, rgb += 3) {
      // Each RGB triple becomes an opaque ARGB word, so no premultiplication is needed.
      notePixels_[i] = kOpaque | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
    }
    // The surface draws straight from notePixels_, so the vector must not be resized or freed
    // while the surface exists.
    notePicture_ = calls.imageForData(reinterpret_cast<unsigned char*>(notePixels_.data()), kArgb32,
                                      pixelWidth, pixelHeight, pixelWidth * 4);
    // The device scale lets the picture, painted at 0,0 in the view's units, cover the view at its
    // logical size.
    calls.setDeviceScale(notePicture_, scale, scale);
    pictureNote_ = note_;
    pictureWidth_ = width;
    pictureHeight_ = height;
    pictureScale_ = scale;
  }
  // The source set here is undone by the restore, so the engine's context is left as it was found.
  calls.save(cairo);
  calls.setSourceSurface(cairo, notePicture_, 0, 0);
  calls.paint(cairo);
  calls.restore(cairo);
}

void WebViewLoadingNote::FreeNotePicture() {
  // The surface is destroyed before the pixels it reads from are cleared.
  if (notePicture_ != nullptr) Drawing().destroySurface(notePicture_);
  notePicture_ = nullptr;
  notePixels_.clear();
}
