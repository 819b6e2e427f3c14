// The folder tree's own-drawn images: one folder icon for each FolderIcon, and the
// unchecked and checked boxes of the state images.
#pragma once

#include <wx/imaglist.h>
#include <wx/window.h>

// Six icons of 24 x 20 pixels scaled to the window's DPI, in FolderIcon order.
wxImageList* CreateFolderImageList(wxWindow* window);
// Index 0 unchecked, 1 checked, drawn by the native renderer.
wxImageList* CreateCheckBoxImageList(wxWindow* window);

enum TreeCheckState : int { kTreeUnchecked = 0, kTreeChecked = 1 };
