// The settings record: the one global instance theSettings, kept under the current user's
// registry key "Software\kestrelvan\PWX". Only the user-interface, update and mail-export
// values are stored here; the picture values start from the defaults in every run (the main
// window keeps some of them under the same key itself).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "services/watermark_settings.h"

inline constexpr std::wstring_view kSettingsRegistryKey = L"Software\\kestrelvan\\PWX";

// The lock of the settings record: held by Load, Save, Read, Update and Snapshot; never
// destroyed.
std::mutex& SettingsMutex();

// The user-interface, installer, theme and update values.
class AppSettings {
 public:
  // Sizes of the text fields in UTF-16 units with the terminator.
  static constexpr std::size_t kInstallerLanguageUnits = 80;
  static constexpr std::size_t kThemeNameUnits = 256;
  // A language's name is read whole: the longest text a language file gives, and the terminator.
  static constexpr std::size_t kLocaleUnits = 4096;

  // Settings of the current user's registry.
  AppSettings();
  // Settings of the given registry.
  explicit AppSettings(platform::RegistryStore& registry);

  // Sets locale from the installer's language ("innolan"), else from the system's language,
  // the user's language or the user's country; leaves it unchanged when nothing matches.
  void PickUiLanguage();
  // The installer code of locale ("german"), else installerLanguage.
  std::wstring GetInstallerLanguageCode() const;

  // Reads the stored values; a missing or oversized value leaves its field as it is.
  void Load();
  // Writes the stored values; returns the status of the last write, or of the failed key
  // opening and creation.
  platform::RegistryStatus Save() const;

  std::wstring partnerCode;
  std::wstring programShort;
  std::wstring partnerCompaignInfo;
  std::wstring installerLanguage;
  std::uint8_t darkTheme = 0;
  std::uint8_t darkToobar = 1;
  std::uint8_t colorTheme = 0;
  std::wstring themeName = L"KestrelvanNew";
  std::uint8_t disableAI = 0;
  std::wstring locale = L"English";  // display name of the UI language, such as "Deutsch"
  std::uint8_t disableUpdates = 0;
  std::int64_t lastUpdate = 0;  // seconds since 1970-01-01 UTC
  std::uint8_t onceMajorUpdate = 0;

 protected:
  // The settings key, opened or else created; created tells which.
  platform::RegistryStatus OpenOrCreateKey(platform::RegistryKey& key, bool& created) const;
  // Load and Save without taking SettingsMutex().
  void LoadBaseValues();
  platform::RegistryStatus SaveBaseValues(const platform::RegistryKey& key) const;
  // Takes SettingsMutex(), opens or creates the key and runs write on it.
  platform::RegistryStatus SaveUnderLock(
      const std::function<platform::RegistryStatus(const platform::RegistryKey&)>& write) const;

  platform::RegistryStore* registry_;
};

// AppSettings with the picture, canvas, codec, watermark and mail-export values.
class BatchSettings : public AppSettings {
 public:
  static constexpr std::size_t kNameAffixUnits = 260;  // prefix and suffix

  BatchSettings();
  explicit BatchSettings(platform::RegistryStore& registry);

  // AppSettings::Load, then the mail-export values.
  void Load();
  // AppSettings::Save, then "path" and the mail-export values.
  platform::RegistryStatus Save() const;

  // Shared use of theSettings: once threads run (window, update check, export), every read
  // and every change of a field goes through these, under SettingsMutex(), which Load and
  // Save hold too. The callables get the record itself and must not call Load, Save, Read,
  // Update or Snapshot. For example:
  //   theSettings.Update([](BatchSettings& s) { s.pstFormat = 1; });
  //   const int format = theSettings.Read([](const BatchSettings& s) { return s.pstFormat; });
  //   const BatchSettings copy = theSettings.Snapshot();  // many fields at once
  //   theSettings.UpdateAndSave([](BatchSettings& s) { s.lastUpdate = now; });
  template <typename Reader>
  auto Read(Reader&& reader) const {
    std::lock_guard lock(SettingsMutex());
    return reader(*this);
  }
  template <typename Change>
  void Update(Change&& change) {
    std::lock_guard lock(SettingsMutex());
    change(*this);
  }
  template <typename Change>
  platform::RegistryStatus UpdateAndSave(Change&& change) {
    Update(change);
    return Save();
  }
  BatchSettings Snapshot() const;

  std::int32_t rotateAngle = 0;  // a multiple of 90, positive clockwise
  std::uint8_t flipVertical = 0;
  std::uint8_t flipHorizontal = 0;
  std::uint8_t grayscale = 0;
  std::uint8_t normalizeColors = 0;
  std::uint8_t sepia = 0;
  std::uint8_t autoRotate = 0;
  std::int32_t caseMode = 0;  // output name case: 0 unchanged, 1 lower, 2 upper
  std::wstring prefix;
  std::wstring suffix;
  std::int32_t usePrefix = 0;
  std::int32_t useSuffix = 0;
  std::uint16_t freeAngle = 0;  // degrees, 0..360
  std::int32_t angleInterpolation = 0;
  std::int32_t angleOverflow = 0;
  std::int32_t angleKeepSize = 0;
  std::int32_t angleBackground = 0;  // 0 the corner pixel's colour, 1 black, else an overflow method
  std::int32_t canvasWidth = 1280;
  std::int32_t canvasHeight = 1024;
  std::uint32_t canvasColor = 0;  // red in the low byte, then green, then blue
  std::int32_t useCanvas = 0;
  std::int32_t resizeWidth = 0;  // pixels or percent
  std::int32_t resizeHeight = 0;
  std::uint8_t widthInPercent = 0;
  std::uint8_t heightInPercent = 0;
  std::uint8_t useTargetSize = 0;
  std::int32_t targetSizeKB = 0;  // units of 1024 bytes
  std::uint8_t smartCrop = 0;
  std::uint8_t doNotEnlarge = 0;
  std::int32_t interpolation = 5;  // 1..18 in the imaging kit's numbering
  std::uint8_t jpegQuality = 90;
  std::uint16_t xDpi = 100;
  std::uint16_t yDpi = 100;
  std::uint16_t tiffCompression = 1;  // libtiff numbering, 0 automatic
  std::uint16_t pngOptions = 0;       // 0 not interlaced, 1 interlaced
  std::uint16_t gifCompression = 0;   // 0 LZW, 1 none, 2 RLE
  std::uint16_t jpegOptions = 0;      // 16 progressive or 1 baseline, plus 8 to optimise
  WatermarkSettings textWatermark = DefaultTextWatermark();
  WatermarkSettings logoWatermark = DefaultLogoWatermark();
  std::int32_t pstFormat = 0;      // 0 PDF, 1 HTML, 2 TXT
  std::int32_t pstExportMode = 0;  // 0 a file for each e-mail, 1 all e-mails in one file
  std::uint8_t pstIncludeImages = 1;
  std::uint8_t mailPageBreak = 0;
  std::uint8_t pstMergeSingle = 0;

 private:
  void LoadMailExportValues();
};


// The one settings record of the process, built before main and never destroyed.
extern BatchSettings& theSettings;
