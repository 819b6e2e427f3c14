// The resize page's preset lists: the sizes of dimension mode and the target sizes of
// target-size mode, their texts and what picking an entry sets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace picture_pages {

// Text of a language key.
using TextLookup = std::function<std::wstring(std::wstring_view key)>;

struct ScreenSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What a dimension preset sets: both sides and both units (0 percent, 1 pixels).
struct SizePreset {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t unit = 1;
};

inline constexpr int kSizePresetCount = 36;
inline constexpr int kTargetSizePresetCount = 9;

// The 36 texts of dimension mode; the screen entry shows the screen's size as filled.
std::vector<std::wstring> SizePresetTexts(const TextLookup& text, ScreenSize screen);
// The 9 texts of target-size mode.
std::vector<std::wstring> TargetSizePresetTexts(const TextLookup& text);

// The preset at index, the screen entry taking `screen`; none for entry 0 or out of range.
std::optional<SizePreset> SizePresetAt(int index, ScreenSize screen);
// The target size in KB at index; none for entry 0 or out of range.
std::optional<std::uint32_t> TargetSizePresetAt(int index);

}  // namespace picture_pages
