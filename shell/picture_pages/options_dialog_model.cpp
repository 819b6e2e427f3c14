/*
 * Converts between the settings record and the Options dialog's values. A fixed TIFF table maps
 * list positions to compression codes, JPEG options are split into and rebuilt from bit flags, and
 * interpolation codes are shifted by one to become list indexes. The language helpers drive a
 * LocaleManagerBase: they switch its current language to read each language's own name and select
 * the chosen language by that name. ParseNumberInRange and NumberRangeMessage check whole numbers
 * typed into edits and word the message shown when a check fails.
 */
#include "shell/picture_pages/options_dialog_model.h"

#include <charconv>

namespace picture_pages {
namespace {

// The order here is the dialog's TIFF list order, and the third field is the code stored in
// settings.tiffCompression. Only the first two texts are language keys.
constexpr TiffCompressionEntry kTiffCompressions[] = {
    {L"IDC_RADIO2", true, 0}, {L"IDC_RADIO3", true, 1}, {L"LZW", false, 5},          {L"PackBits", false, 32773},
    {L"JPEG", false, 7},      {L"Deflate", false, 32946}, {L"AdobeDeflate", false, 8},
};

constexpr std::uint16_t kJpegProgressive = 0x10;
constexpr std::uint16_t kJpegBaseline = 0x01;
constexpr std::uint16_t kJpegOptimize = 0x08;
constexpr std::wstring_view kLanguageNameKey = L"APP_LANGUAGE";

}  // namespace

std::span<const TiffCompressionEntry> TiffCompressions() { return kTiffCompressions; }

// For example, index 0 gives INTERPOL1 and index 17 gives INTERPOL18.
std::wstring InterpolationKey(int index) { return L"INTERPOL" + std::to_wstring(index + 1); }

OptionsValues OptionsFromSettings(const BatchSettings& settings) {
  OptionsValues values;
  // The first entry with a matching code wins; an unknown stored code leaves tiffIndex at -1.
  for (std::size_t i = 0; i < std::size(kTiffCompressions); ++i) {
    if (kTiffCompressions[i].value == settings.tiffCompression) {
      values.tiffIndex = static_cast<int>(i);
      break;
    }
  }
  // Codes other than 1 and 2 read as LZW, 0.
  values.gifChoice = settings.gifCompression == 1 || settings.gifCompression == 2 ? settings.gifCompression : 0;
  values.pngChoice = settings.pngOptions == 1 ? 1 : 0;
  // Optimize is read independently of progressive. The baseline flag is never read, so a record
  // with neither flag shows as baseline.
  values.progressive = (settings.jpegOptions & kJpegProgressive) != 0;
  values.optimize = (settings.jpegOptions & kJpegOptimize) != 0;
  values.quality = settings.jpegQuality;
  values.xDpi = settings.xDpi;
  values.yDpi = settings.yDpi;
  // A stored interpolation of 0 gives -1, which the dialog shows as no selection.
  values.interpolationIndex = settings.interpolation - 1;
  return values;
}

void StoreOptions(const OptionsValues& values, BatchSettings& settings) {
  // A tiffIndex of -1, or any other out-of-range index, leaves the stored code as it was.
  if (values.tiffIndex >= 0 && values.tiffIndex < static_cast<int>(std::size(kTiffCompressions))) {
    settings.tiffCompression = kTiffCompressions[values.tiffIndex].value;
  }
  settings.gifCompression = static_cast<std::uint16_t>(values.gifChoice);
  settings.pngOptions = static_cast<std::uint16_t>(values.pngChoice);
  // Exactly one of progressive or baseline is written, replacing any other bits; for example,
  // progressive with optimize gives 0x18.
  settings.jpegOptions = values.progressive ? kJpegProgressive : kJpegBaseline;
  if (values.optimize) settings.jpegOptions |= kJpegOptimize;
  settings.jpegQuality = static_cast<std::uint8_t>(values.quality);
  settings.xDpi = static_cast<std::uint16_t>(values.xDpi);
  settings.yDpi = static_cast<std::uint16_t>(values.yDpi);
  settings.interpolation = values.interpolationIndex + 1;
}

LanguageChoices ListLanguages(LocaleManagerBase& manager, std::wstring_view storedLocale) {
  LanguageChoices choices;
  std::wstring rememberedCode = L"en";
  // Read again: a language file added while the program runs is offered too.
  manager.RescanLanguages();
  // The list is copied: it stays as it is while languages are made current.
  const LocaleManagerBase::LanguageList languages = manager.languageList();
  for (const auto& [code, listed] : languages) {
    // Each language is made current in turn, so GetText returns that language's own name.
    manager.SetLanguage(code);
    const std::wstring name = manager.GetText(kLanguageNameKey);
    // The stored locale is matched by name, not code; when names repeat, the last match wins.
    if (name == storedLocale) {
      choices.indexAtOpen = static_cast<int>(choices.names.size());
      rememberedCode = code;
    }
    choices.names.push_back(name);
  }
  // Without this call, the last language listed would stay current.
  manager.SetLanguage(rememberedCode);
  return choices;
}

std::optional<std::wstring> ApplyLanguageChoice(LocaleManagerBase& manager, const LanguageChoices& choices,
                                                int chosenIndex, const std::function<void()>& reapplyTexts) {
  if (chosenIndex < 0 || chosenIndex >= static_cast<int>(choices.names.size())) return std::nullopt;
  // Choosing the language shown at open changes nothing.
  if (chosenIndex == choices.indexAtOpen) return std::nullopt;
  // The whole name: a cut one would name no language.
  const std::wstring& name = choices.names[chosenIndex];
  manager.SelectLanguage(name);
  if (reapplyTexts) reapplyTexts();
  return name;
}

// For example, "  72 " with low 1 and high 5000 gives 72, while "5001", "7.5", "-3" or blanks give
// nothing.
std::optional<unsigned> ParseNumberInRange(std::wstring_view text, unsigned low, unsigned high) {
  while (!text.empty() && text.front() == L' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == L' ') text.remove_suffix(1);
  // More than ten characters are refused outright. A ten-digit value beyond unsigned long's range
  // makes from_chars report an error, which is refused as well.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::string digits;
  for (wchar_t c : text) {
    // Only ASCII digits pass, so signs, points and inner blanks fail, and the narrowing to char is
    // exact for every digit that passes.
    if (c < L'0' || c > L'9') return std::nullopt;
    digits.push_back(static_cast<char>(c));
  }
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value < low || value > high) {
    return std::nullopt;
  }
  return static_cast<unsigned>(value);
}

std::wstring NumberRangeMessage(unsigned low, unsigned high) {
  return L"Please enter an integer between " + std::to_wstring(low) + L" and " + std::to_wstring(high) + L".";
}

}  // namespace picture_pages
