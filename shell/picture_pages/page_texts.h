// Language texts as the models take them, list filling and colours for the picture pages'
// controls.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/string.h>

#include "shell/picture_pages/page_controls.h"
#include "shell/picture_pages/resize_presets.h"

class wxChoice;

// The current language's texts as the models take them.
picture_pages::TextLookup PageTextLookup();
// Replaces a list's entries and selects `selection`.
void FillChoice(wxChoice& choice, const std::vector<std::wstring>& texts, int selection = 0);

wxColour ColourFromColorRef(std::uint32_t colour);
std::uint32_t ColorRefFromColour(const wxColour& colour);
// A width x height bitmap filled with a 0x00BBGGRR colour; invalid when it cannot be made.
wxBitmap CreateSolidColorBitmap(int width, int height, std::uint32_t colour);
