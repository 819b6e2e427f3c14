// One watermark of the picture conversion: the text watermark or the logo watermark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// A logical font as the picture side describes one: the fields of a Windows LOGFONTW.
struct LogicalFont {
  static constexpr std::size_t kFaceNameUnits = 32;  // UTF-16 units with the terminator

  std::int32_t height = 0;
  std::int32_t width = 0;
  std::int32_t escapement = 0;
  std::int32_t orientation = 0;
  std::int32_t weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::uint8_t strikeOut = 0;
  std::uint8_t charSet = 0;
  std::uint8_t outPrecision = 0;
  std::uint8_t clipPrecision = 0;
  std::uint8_t quality = 0;
  std::uint8_t pitchAndFamily = 0;
  std::wstring faceName;

  bool operator==(const LogicalFont&) const = default;
};

// A plain value type; every member starts at zero or empty.
struct WatermarkSettings {
  static constexpr std::size_t kTextUnits = 1002;      // UTF-16 units with the terminator
  static constexpr std::size_t kImagePathUnits = 260;  // UTF-16 units with the terminator

  std::wstring text;            // lines separated by the edit control's line breaks
  std::int32_t align = 0;       // 0 left, 1 centre, 2 right
  std::filesystem::path imagePath;  // the logo picture
  LogicalFont font;
  std::int32_t fontSize = 0;    // points, as shown to the user
  std::uint32_t textColor = 0;  // 0x00BBGGRR
  std::uint8_t transparency = 0;  // percent, 0..100
  std::uint8_t useBackground = 0;
  std::uint32_t backgroundColor = 0;  // 0x00BBGGRR
  // 0 top left, 1 top centre, 2 top right, 3 centre, 4 bottom left, 5 bottom centre,
  // 6 bottom right.
  std::int32_t position = 0;
  std::int32_t offsetX = 0;
  std::int32_t offsetY = 0;

  bool operator==(const WatermarkSettings&) const = default;
};

// The text watermark as each run starts with it: Arial of 14 points, 70 % transparent, in the
// bottom left corner.
WatermarkSettings DefaultTextWatermark();
// The logo watermark as each run starts with it: 20 % transparent, in the bottom right corner.
WatermarkSettings DefaultLogoWatermark();
