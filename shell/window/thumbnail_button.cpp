/*
 * Draws one strip cell from its own state and changes that state on mouse events. Entering lifts
 * the cell kLift pixels up and left, and leaving puts it back. A left press toggles the selection
 * and a right press drops the cell back; each press then queues a click event carrying the path to
 * every top-level window. The loader's result arrives through TakePicture, which sets the load
 * state and the bitmap that OnPaint draws.
 */
#include "shell/window/thumbnail_button.h"

#include <wx/dcbuffer.h>
#include <wx/toplevel.h>

#include "picture/image_type.h"
#include "services/locale_manager.h"
#include "shell/window/kit_bitmap.h"
#include "shell/window/path_file_name.h"

wxDEFINE_EVENT(wxEVT_THUMBNAIL_LCLICKED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_THUMBNAIL_RCLICKED, wxCommandEvent);

namespace {

const wxColour kCellBackground(230, 230, 230);
const wxColour kSelectedBackground(180, 190, 210);
const wxColour kFrame(33, 33, 33);
const wxColour kHoverFrame(10, 35, 105);
// Longer file names are cut to this many characters under the picture.
constexpr std::size_t kCaptionCharacters = 18;
constexpr int kLift = 2;

}  // namespace

CThumbnailButton::CThumbnailButton(wxWindow* parent, const std::wstring& path, thumbs::StripBox box,
                                   wxSize cellSize)
    : caption_(FileNameOfPath(path)), path_(path), box_(box) {
  // Hidden before Create, so the window is made invisible and appears only when it is shown.
  Hide();
  Create(parent, wxID_ANY, wxPoint(0, 0), cellSize, wxFULL_REPAINT_ON_RESIZE);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(wxCursor(wxCURSOR_HAND));
  Bind(wxEVT_PAINT, &CThumbnailButton::OnPaint, this);
  Bind(wxEVT_ENTER_WINDOW, &CThumbnailButton::OnEnter, this);
  Bind(wxEVT_LEAVE_WINDOW, &CThumbnailButton::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CThumbnailButton::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CThumbnailButton::OnLeftUp, this);
  Bind(wxEVT_RIGHT_DOWN, &CThumbnailButton::OnRightDown, this);
  // Double clicks are eaten.
  Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent&) {});
  Bind(wxEVT_RIGHT_DCLICK, [](wxMouseEvent&) {});
}

bool CThumbnailButton::IsPicture() const { return GetImageTypeFromPath(path_) != 0; }

void CThumbnailButton::TakePicture(thumbs::StripPicture& picture) {
  loadState_ = picture.decoded ? LoadState::kLoaded : LoadState::kFailed;
  pictureWidth_ = picture.width;
  pictureHeight_ = picture.height;
  bitsPerPixel_ = picture.bitsPerPixel;
  // The loader's box replaces the one given at construction, and painting centres on it.
  box_ = picture.box;
  picture_ = BitmapFromKitImage(picture.picture);
  Refresh();
}

std::wstring CThumbnailButton::SizeLine() const {
  // Zero bits per pixel means the picture is not yet known; a 640 by 480 picture at 24 bits gives
  // "640 x 480 24 " followed by the language's text for BIT.
  if (bitsPerPixel_ == 0) return {};
  return std::to_wstring(pictureWidth_) + L" x " + std::to_wstring(pictureHeight_) + L" " +
         std::to_wstring(bitsPerPixel_) + L" " + LocaleManager::Instance().GetText(L"BIT");
}

void CThumbnailButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  const wxColour& background = selected_ ? kSelectedBackground : kCellBackground;
  dc.SetBackground(wxBrush(background));
  dc.Clear();
  dc.SetPen(wxPen(hovering_ ? kHoverFrame : kFrame, 2));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
  // A cell whose file is not a picture shows only its background and frame.
  if (!IsPicture()) return;
  const int x0 = (size.GetWidth() - box_.width) / 2;
  // The box is centred across the cell but placed at a quarter of the free height, which leaves
  // room below for the two text lines; a 120-high cell with an 80-high box gives y0 = 10.
  const int y0 = (size.GetHeight() - box_.height) / 4;
  if (IsLoaded() && picture_.IsOk()) dc.DrawBitmap(picture_, x0, y0);
  dc.SetFont(wxFont(wxFontInfo(wxSize(0, 14)).FaceName("Arial")));
  dc.SetTextBackground(background);
  const wxString caption = caption_.substr(0, kCaptionCharacters);
  dc.DrawText(caption, (size.GetWidth() - dc.GetTextExtent(caption).GetWidth()) / 2, y0 + box_.height + 2);
  const std::wstring sizeLine = SizeLine();
  if (!sizeLine.empty()) dc.DrawText(sizeLine, 10, y0 + box_.height + 17);
}

void CThumbnailButton::Nudge(int by) { Move(GetPosition() + wxPoint(by, by)); }

void CThumbnailButton::OnEnter(wxMouseEvent&) {
  if (hovering_) return;
  pressed_ = false;
  hovering_ = true;
  Nudge(-kLift);
  Refresh();
}

void CThumbnailButton::OnLeave(wxMouseEvent&) {
  if (!hovering_) return;
  // A right press has already moved the cell back down, so it is not moved a second time.
  if (!pressed_) Nudge(kLift);
  pressed_ = false;
  hovering_ = false;
  Refresh();
}

void CThumbnailButton::OnLeftDown(wxMouseEvent&) {
  // A second press before the release, or a press without hover, is ignored; because double clicks
  // are eaten, a quick second press neither toggles nor announces.
  if (pressed_ || !hovering_) return;
  pressed_ = true;
  selected_ = !selected_;
  Refresh();
  Announce(wxEVT_THUMBNAIL_LCLICKED);
}

void CThumbnailButton::OnLeftUp(wxMouseEvent&) {
  // Releasing clears the press, so the next press counts.
  if (pressed_ && hovering_) pressed_ = false;
}

void CThumbnailButton::OnRightDown(wxMouseEvent&) {
  if (pressed_ || !hovering_) return;
  pressed_ = true;
  // Drops the cell back to its resting place while the mouse is still over it.
  Nudge(kLift);
  Announce(wxEVT_THUMBNAIL_RCLICKED);
}

void CThumbnailButton::CancelHover() {
  // Unlike OnLeave there is no Nudge: the cell keeps its lifted place, and a later leave returns
  // early because hovering_ is already false.
  hovering_ = false;
  Refresh();
}

void CThumbnailButton::Announce(const wxEventType& type) {
  // A cell with no parent announces nothing.
  if (GetParent() == nullptr) return;
  // Queued, with the path by value: a receiver never reaches back into the cell.
  for (wxWindow* window : wxTopLevelWindows) {
    // Each window gets its own new event, because the queue takes ownership of every event it is
    // given.
    auto* event = new wxCommandEvent(type);
    event->SetString(path_);
    wxQueueEvent(window->GetEventHandler(), event);
  }
}
