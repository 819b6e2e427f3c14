// Draws the note that the preview is loading over the web view itself, after the engine has
// drawn each frame, until a frame shows the page awaited: the engine reports a page as loaded
// before a frame of it reaches the view, and the view's first frames after a page asked for
// may draw nothing at all. The drawing library's and toolkit's entry points are looked up in
// the process, where the toolkit's web view loaded them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

class wxWindow;

// What the engine drew into the part of the view a frame covered.
enum class ViewFrame { kOneColour, kSeveralColours, kUnreadable };
// Reads 32-bit pixels, the alpha in the top byte.
ViewFrame ReadViewFrame(const std::uint32_t* pixels, int width, int height, int stridePixels);

class WebViewLoadingNote {
 public:
  WebViewLoadingNote() = default;
  ~WebViewLoadingNote() { Detach(); }
  WebViewLoadingNote(const WebViewLoadingNote&) = delete;
  WebViewLoadingNote& operator=(const WebViewLoadingNote&) = delete;

  // Watches the frames of view, a web view whose native widget is nativeView; false when
  // they cannot be drawn over, and the note is then never shown.
  bool Attach(wxWindow& view, void* nativeView);
  void Detach();
  // Draws note over the view from its next frame on.
  void Show(const wxString& note);
  // The page awaited has loaded: the note goes with the first frame that shows more than one
  // colour (a message page always has text; the blank page and an empty frame are of one
  // colour), and then gone is called, from the window's event loop.
  void AwaitPaintedPage(std::function<void()> gone);
  // A page asked for since is awaited anew, once it has loaded.
  void StopAwaiting();
  void Hide();
  bool shown() const { return shown_; }

  // Called by the view's draw signal after the engine has drawn.
  void AfterDraw(void* cairo);

 private:
  ViewFrame ReadFrame(void* cairo) const;
  void DrawNote(void* cairo);
  void FreeNotePicture();
  void PageShown();

  wxWindow* view_ = nullptr;
  void* nativeView_ = nullptr;
  unsigned long drawHandler_ = 0;
  bool shown_ = false;
  bool awaiting_ = false;
  wxString note_;
  std::function<void()> gone_;
  // The note drawn at the view's size and scale, as the drawing library's picture.
  std::vector<std::uint32_t> notePixels_;
  void* notePicture_ = nullptr;
  wxString pictureNote_;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  double pictureScale_ = 0;
};
