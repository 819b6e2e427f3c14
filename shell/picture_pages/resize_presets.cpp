/*
 * Builds the resize page's two preset lists and maps a picked entry back to its values. Dimension
 * mode has 36 entries in a fixed order: 0 is the prompt, 1 the screen, 2 the keep-size entry, 3 to
 * 20 the pixel sizes and 21 to 35 the percentages. Target-size mode has its prompt followed by
 * eight sizes. The text functions and the lookup functions read the same tables by position, so an
 * entry's text matches its values only while both keep that order.
 */
#include "shell/picture_pages/resize_presets.h"

#include <array>

#include "services/safe_format.h"

namespace picture_pages {
namespace {

// One pixel preset: the text shown in the list and the two sides it sets.
struct NamedSize {
  const wchar_t* text;
  std::uint32_t width;
  std::uint32_t height;
};

// Entries 3 to 20 of dimension mode, in pixels.
constexpr std::array<NamedSize, 18> kPixelPresets = {{
    {L"320 x 200", 320, 200},
    {L"640 x 480", 640, 480},
    {L"800 x 600", 800, 600},
    {L"1024 x 768", 1024, 768},
    {L"1200 x 900", 1200, 900},
    {L"1280 x 800", 1280, 800},
    {L"1600 x 1200", 1600, 1200},
    {L"1920 x 1200", 1920, 1200},
    {L"2048 x 1536", 2048, 1536},
    {L"iPod 220 x 176", 220, 176},
    {L"iPod Classic/Nano 320 x 240", 320, 240},
    {L"iPod Touch 480 x 320", 480, 320},
    {L"iPhone 480 x 320", 480, 320},
    {L"Sony PSP 480 x 272", 480, 272},
    {L"HD TV 1920 x 720", 1920, 720},
    {L"HD TV 1920 x 1080", 1920, 1080},
    {L"iPone 4/4S 960 x 640", 960, 640},
    {L"Email 1024 x 768", 1024, 768},
}};

// Entries 21 to 35, in percent of both sides.
constexpr std::array<std::uint32_t, 15> kPercentPresets = {10, 20, 25, 30, 40,  50,  60, 70,
                                                          80, 90, 100, 125, 150, 200, 400};

// One target-size entry: its text and its size in kilobytes, where 1 MB is 1024 KB.
struct TargetSize {
  const wchar_t* text;
  std::uint32_t kiloBytes;
};

// Entries 1 to 8 of target-size mode.
constexpr std::array<TargetSize, 8> kTargetSizes = {{{L"20 KB", 20},
                                                     {L"50 KB", 50},
                                                     {L"100 KB", 100},
                                                     {L"200 KB", 200},
                                                     {L"500 KB", 500},
                                                     {L"1 MB", 1024},
                                                     {L"2 MB", 2048},
                                                     {L"5 MB", 5120}}};

// Index of the first pixel preset; entries 0, 1 and 2 come before it.
constexpr int kFirstPixelPreset = 3;
// 3 + 18 = 21, so the percentages start right after the last pixel preset.
constexpr int kFirstPercentPreset = kFirstPixelPreset + static_cast<int>(kPixelPresets.size());

}  // namespace

std::vector<std::wstring> SizePresetTexts(const TextLookup& text, ScreenSize screen) {
  // The first three texts are entries 0, 1 and 2, and SizePresetAt handles those indices itself.
  std::vector<std::wstring> texts = {
      text(L"PICK_SIZE"),
      services::SafeFormat(text(L"SCREEN_SIZE"), {screen.width, screen.height}),
      text(L"IDC_CHECK_KEEP_SIZE")};
  for (const NamedSize& preset : kPixelPresets) texts.emplace_back(preset.text);
  // Each percentage is shown as the number followed by %, for example 125 becomes "125%".
  for (const std::uint32_t percent : kPercentPresets) {
    texts.push_back(std::to_wstring(percent) + L"%");
  }
  return texts;
}

std::vector<std::wstring> TargetSizePresetTexts(const TextLookup& text) {
  // Entry 0 is the prompt and the eight sizes follow it, which gives the nine entries that
  // kTargetSizePresetCount counts.
  std::vector<std::wstring> texts = {text(L"PICK_TARGET_SIZE")};
  for (const TargetSize& size : kTargetSizes) texts.emplace_back(size.text);
  return texts;
}

std::optional<SizePreset> SizePresetAt(int index, ScreenSize screen) {
  // The screen entry and every pixel preset use unit 1, pixels. The keep-size entry and the
  // percentages use unit 0, percent, so 100 keeps both sides unchanged.
  if (index == 1) return SizePreset{screen.width, screen.height, 1};
  if (index == 2) return SizePreset{100, 100, 0};
  if (index >= kFirstPixelPreset && index < kFirstPercentPreset) {
    const NamedSize& preset = kPixelPresets[static_cast<std::size_t>(index - kFirstPixelPreset)];
    return SizePreset{preset.width, preset.height, 1};
  }
  // Example: index 21 reads kPercentPresets[0] and gives {10, 10, 0}; index 20 reads
  // kPixelPresets[17] and gives {1024, 768, 1}. Index 0, negative indices and indices of 36 or
  // more fall through to none.
  if (index >= kFirstPercentPreset && index < kSizePresetCount) {
    const std::uint32_t percent =
        kPercentPresets[static_cast<std::size_t>(index - kFirstPercentPreset)];
    return SizePreset{percent, percent, 0};
  }
  return std::nullopt;
}

std::optional<std::uint32_t> TargetSizePresetAt(int index) {
  // Because entry 0 is the prompt, index i reads kTargetSizes[i - 1]; for example, index 6 gives
  // 1024.
  if (index < 1 || index >= kTargetSizePresetCount) return std::nullopt;
  return kTargetSizes[static_cast<std::size_t>(index - 1)].kiloBytes;
}

}  // namespace picture_pages
