/*
 * Connects the locale service and the settings' colour format to wxWidgets controls. It provides a
 * text lookup the models can call, list filling, and conversions between 0x00BBGGRR values and
 * wxColour.
 */
#include "shell/picture_pages/page_texts.h"

#include <wx/choice.h>
#include <wx/dcmemory.h>

#include "services/locale_manager.h"

picture_pages::TextLookup PageTextLookup() {
  // The lambda holds no state and asks the locale manager on every call, so texts follow the
  // language current at lookup time.
  return [](std::wstring_view key) { return LocaleManager::Instance().GetText(key); };
}

void FillChoice(wxChoice& choice, const std::vector<std::wstring>& texts, int selection) {
  choice.Clear();
  for (const std::wstring& text : texts) choice.Append(text);
  choice.SetSelection(selection);
}

wxColour ColourFromColorRef(std::uint32_t colour) {
  // Red is in the low byte, so 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
  return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

std::uint32_t ColorRefFromColour(const wxColour& colour) {
  return static_cast<std::uint32_t>(colour.Red()) | static_cast<std::uint32_t>(colour.Green()) << 8 |
         static_cast<std::uint32_t>(colour.Blue()) << 16;
}

wxBitmap CreateSolidColorBitmap(int width, int height, std::uint32_t colour) {
  wxBitmap bitmap(width, height, 32);
  // A bitmap that could not be created is returned untouched, without a drawing context.
  if (!bitmap.IsOk()) return bitmap;
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(ColourFromColorRef(colour)));
  dc.Clear();
  return bitmap;
}
