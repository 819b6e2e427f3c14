/*
 * Draws the tree's folder icons at run time with a memory DC, one per FolderIcon value, and builds
 * the check-box state images with the native renderer. Each creator returns a new image list that
 * the caller owns.
 */
#include "shell/window/folder_tree_images.h"

#include <wx/dcmemory.h>
#include <wx/renderer.h>

#include "shell/window/folder_icons.h"

namespace {

// Tab and body colours of each folder icon, in FolderIcon order.
struct FolderColours {
  wxColour body;
  wxColour mark;
};

// Every icon but Deleted uses the same yellow body; plain and any unknown value get no mark.
FolderColours ColoursOf(int icon) {
  switch (icon) {
    case kFolderIconInbox:
      return {wxColour(240, 200, 90), wxColour(40, 110, 200)};
    case kFolderIconSent:
      return {wxColour(240, 200, 90), wxColour(40, 150, 70)};
    case kFolderIconDeleted:
      return {wxColour(175, 175, 175), wxColour(90, 90, 90)};
    case kFolderIconDrafts:
      return {wxColour(240, 200, 90), wxColour(230, 130, 30)};
    case kFolderIconJunk:
      return {wxColour(240, 200, 90), wxColour(200, 40, 40)};
    default:
      return {wxColour(240, 200, 90), wxNullColour};
  }
}

// For 24 x 20: the tab is 9 x 5 at (1, 3), the body 22 x 14 at (1, 5), and the mark a 6-pixel
// circle at (15, 11); a DPI-scaled size scales all of these.
wxBitmap DrawFolder(int icon, const wxSize& size) {
  wxImage canvas(size);
  // Every pixel starts fully transparent, so only the shapes drawn below show.
  canvas.InitAlpha();
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) canvas.SetAlpha(x, y, 0);
  }
  wxBitmap bitmap(canvas);
  wxMemoryDC dc(bitmap);
  const FolderColours colours = ColoursOf(icon);
  const int w = size.x;
  const int h = size.y;
  dc.SetPen(wxPen(colours.body.ChangeLightness(60)));
  dc.SetBrush(wxBrush(colours.body.ChangeLightness(90)));
  dc.DrawRectangle(1, h / 6, w * 2 / 5, h / 4);  // the tab
  dc.SetBrush(wxBrush(colours.body));
  dc.DrawRectangle(1, h / 4, w - 2, h - h / 4 - 1);
  if (colours.mark.IsOk()) {
    dc.SetPen(wxPen(colours.mark.ChangeLightness(70)));
    dc.SetBrush(wxBrush(colours.mark));
    const int d = std::max(4, h / 3);
    dc.DrawEllipse(w - d - 3, h - d - 3, d, d);
  }
  // Deselects the bitmap so it is no longer held by the DC when it is returned.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

wxImageList* CreateFolderImageList(wxWindow* window) {
  // In the window's own pixels: the toolkit scales them for the screen itself.
  const wxSize size = window->FromDIP(wxSize(24, 20));
  auto* images = new wxImageList(size.x, size.y, true, kFolderIconCount);
  for (int icon = 0; icon < kFolderIconCount; ++icon) {
    // Add returns a negative index on failure; the half-filled list is freed, and null is
    // returned.
    if (images->Add(DrawFolder(icon, size)) < 0) {
      delete images;
      return nullptr;  // the tree then shows no icons
    }
  }
  return images;
}

wxImageList* CreateCheckBoxImageList(wxWindow* window) {
  const wxSize size = wxRendererNative::Get().GetCheckBoxSize(window);
  auto* images = new wxImageList(size.x, size.y, true, 2);
  // The order of the flags gives index 0 unchecked and index 1 checked, matching TreeCheckState.
  for (int flags : {0, static_cast<int>(wxCONTROL_CHECKED)}) {
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    // The bitmap has no alpha, so it is first filled with the window's background behind the box.
    dc.SetBackground(wxBrush(window->GetBackgroundColour()));
    dc.Clear();
    wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(size), flags);
    dc.SelectObject(wxNullBitmap);
    images->Add(bitmap);
  }
  return images;
}
