// A modal window that shows a converted picture scaled to fit the screen; a click, Enter or
// Escape closes it.
#pragma once

#include <string>

#include <wx/window.h>

#include "imagekit/image.h"

void ShowPicturePreview(wxWindow* parent, const CxImage& picture, const std::wstring& title);
