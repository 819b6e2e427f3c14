// File icons from the desktop's MIME database, with a generic file icon where it has none.
#pragma once

#include <string>

#include <wx/bitmap.h>

// The desktop's icon for files with this extension (without the dot), size x size pixels.
wxBitmap DesktopFileIcon(const std::wstring& extension, int size);
