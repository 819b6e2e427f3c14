// The Options dialog's model: codec options, resolution, interpolation and the language as
// the dialog shows them, read from and stored into the settings record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/app_settings.h"
#include "services/locale_manager.h"

namespace picture_pages {

// One entry of the TIFF compression list: its text (a language key when `key` is set) and
// the compression code the imaging kit receives.
struct TiffCompressionEntry {
  const wchar_t* text;
  bool key;
  std::uint16_t value;
};
std::span<const TiffCompressionEntry> TiffCompressions();

// The interpolation list: entry i names the kit's code i + 1 by the key "INTERPOL<i + 1>".
inline constexpr int kInterpolationCount = 18;
std::wstring InterpolationKey(int index);

inline constexpr unsigned kMinQuality = 1, kMaxQuality = 255;
inline constexpr unsigned kMinDpi = 1, kMaxDpi = 5000;

// What the dialog's controls show.
struct OptionsValues {
  int tiffIndex = -1;  // -1: no entry selected
  int gifChoice = 0;   // 0 LZW, 1 none, 2 RLE
  int pngChoice = 0;   // 0 not interlaced, 1 interlaced
  bool progressive = false;
  bool optimize = false;
  unsigned quality = 90;
  unsigned xDpi = 100;
  unsigned yDpi = 100;
  int interpolationIndex = 0;  // kit code - 1
};

OptionsValues OptionsFromSettings(const BatchSettings& settings);
// Everything but the language; a TIFF index of -1 leaves the TIFF value as it was.
void StoreOptions(const OptionsValues& values, BatchSettings& settings);

// The languages' own names in the manager's order, and the one the stored locale names.
struct LanguageChoices {
  std::vector<std::wstring> names;
  int indexAtOpen = 0;
};
// Reads the language files again, as they are now, and makes each language current to read
// its name; afterwards the language of the stored
// locale is current again, or "en" when none has its name.
LanguageChoices ListLanguages(LocaleManagerBase& manager, std::wstring_view storedLocale);

// The whole name of the chosen entry, as the language calls itself. When another language than
// the one at open was chosen, it is selected, reapplyTexts runs, and the name is returned
// for the settings' locale; otherwise nothing happens.
std::optional<std::wstring> ApplyLanguageChoice(LocaleManagerBase& manager, const LanguageChoices& choices,
                                                int chosenIndex, const std::function<void()>& reapplyTexts);

// A whole number typed into an edit, when it lies in [low, high].
std::optional<unsigned> ParseNumberInRange(std::wstring_view text, unsigned low, unsigned high);
// The message shown for a number outside its range, which keeps the dialog open.
std::wstring NumberRangeMessage(unsigned low, unsigned high);

}  // namespace picture_pages
