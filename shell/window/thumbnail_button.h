// One cell of the thumbnail strip: a small copy of a picture file, its name and pixel size;
// it lifts under the mouse, toggles its selection on a left press and announces clicks.
#pragma once

#include <string>

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/window.h>

#include "picture/thumbs/strip_layout.h"
#include "picture/thumbs/strip_picture.h"

// Sent to every top-level window of the process on a left or right press of a cell; the
// event's string is the cell's path.
wxDECLARE_EVENT(wxEVT_THUMBNAIL_LCLICKED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_THUMBNAIL_RCLICKED, wxCommandEvent);

class CThumbnailButton : public wxWindow {
 public:
  enum class LoadState { kWaiting, kRequested, kLoaded, kFailed };

  // A hidden cell of cellSize whose picture box is `box`.
  CThumbnailButton(wxWindow* parent, const std::wstring& path, thumbs::StripBox box, wxSize cellSize);

  // Takes the loader's picture (on the window's thread); a failed decode is not tried again.
  void TakePicture(thumbs::StripPicture& picture);
  LoadState loadState() const { return loadState_; }
  void MarkRequested() { loadState_ = LoadState::kRequested; }
  void MarkRequestedAgain() { loadState_ = LoadState::kWaiting; }
  bool IsLoaded() const { return loadState_ == LoadState::kLoaded; }
  bool IsSelected() const { return selected_; }
  bool IsPicture() const;
  bool IsHovering() const { return hovering_; }
  const std::wstring& GetPath() const { return path_; }
  thumbs::StripBox box() const { return box_; }
  // Ends the hover without moving the cell back.
  void CancelHover();
  // The size line under the name: "W x H B bit"; empty until the picture is known.
  std::wstring SizeLine() const;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void Nudge(int by);
  void Announce(const wxEventType& type);

  bool hovering_ = false;
  bool pressed_ = false;
  bool selected_ = false;
  std::wstring caption_;
  std::wstring path_;
  wxBitmap picture_;
  thumbs::StripBox box_;
  std::uint32_t pictureWidth_ = 0, pictureHeight_ = 0;
  unsigned bitsPerPixel_ = 0;
  LoadState loadState_ = LoadState::kWaiting;
};
