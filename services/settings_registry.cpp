// Load and Save of the settings record, and the language pick that reads "innolan".
#include <optional>
#include <vector>

#include "platform/text.h"
#include "platform/user_folders.h"
#include "services/app_settings.h"
#include "services/locale_manager.h"
#include "services/ui_languages.h"

using platform::RegistryKey;
using platform::RegistryStatus;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

// Rooms in bytes, terminators included.
constexpr std::size_t kShortTextRoom = 100;
constexpr std::size_t kCampaignTextRoom = 1280;
constexpr std::size_t kInstallerCodeRoom = 160;
constexpr std::size_t kNumberRoom = 4;
constexpr std::size_t kTimeRoom = 8;
constexpr std::size_t kFlagTextRoom = 4;
// The locale room is measured in UTF-16 units of two bytes each; the assert ties it to the locale
// manager's text limit plus a terminator.
constexpr std::size_t kLocaleRoom = AppSettings::kLocaleUnits * sizeof(char16_t);
static_assert(AppSettings::kLocaleUnits == LocaleManagerBase::kMaxTextUnits + 1);
// The executable path is stored as at most 259 characters and its terminator.
constexpr std::size_t kExecutablePathUnits = 259;

// The value's bytes when it exists and fits the room; its type is not looked at.
std::optional<std::vector<std::uint8_t>> ReadFitting(const RegistryKey& key, std::wstring_view name,
                                                     std::size_t room) {
  RegistryValue value;
  // A missing value, a failed query or a value larger than the room gives nothing; an oversized
  // value is ignored, not cut. In each such case the caller leaves its field as it was.
  if (key.QueryValue(name, value) != RegistryStatus::Ok || value.data.size() > room) return std::nullopt;
  return std::move(value.data);
}

void ReadText(const RegistryKey& key, std::wstring_view name, std::size_t room, std::wstring& field) {
  // On success the field is overwritten, even with an empty text.
  if (const auto data = ReadFitting(key, name, room)) field = platform::TextFromRegistryBytes(*data);
}

std::optional<std::uint64_t> ReadNumber(const RegistryKey& key, std::wstring_view name, std::size_t room) {
  const auto data = ReadFitting(key, name, room);
  if (!data) return std::nullopt;
  // The fitting bytes are converted by NumberFromRegistryBytes; the value's stored type is not
  // checked.
  return platform::NumberFromRegistryBytes(*data);
}

// 1 exactly when the stored number is 1.
void ReadExactFlag(const RegistryKey& key, std::wstring_view name, std::uint8_t& field) {
  // A stored 2 gives 0 here, while ReadNonZeroFlag would give 1.
  if (const auto number = ReadNumber(key, name, kNumberRoom)) field = *number == 1 ? 1 : 0;
}

// 1 when the stored number is not 0.
void ReadNonZeroFlag(const RegistryKey& key, std::wstring_view name, std::uint8_t& field) {
  if (const auto number = ReadNumber(key, name, kNumberRoom)) field = *number != 0 ? 1 : 0;
}

void ReadInt32(const RegistryKey& key, std::wstring_view name, std::int32_t& field) {
  // The conversion keeps the low 32 bits, so a stored 0xFFFFFFFF reads as -1; this matches the
  // uint32 conversion used when saving.
  if (const auto number = ReadNumber(key, name, kNumberRoom)) field = static_cast<std::int32_t>(*number);
}

// A flag kept as the first byte of a 4-byte REG_SZ.
void ReadFlagText(const RegistryKey& key, std::wstring_view name, std::uint8_t& field) {
  const auto data = ReadFitting(key, name, kFlagTextRoom);
  // Only the first byte is used; an empty value leaves the field unchanged.
  if (data && !data->empty()) field = data->front();
}

// Stores the flag byte and three zero bytes under the String type: the 4-byte form that
// ReadFlagText reads back.
RegistryValue FlagText(std::uint8_t flag) { return RegistryValue{RegistryType::String, {flag, 0, 0, 0}}; }

// Any non-zero flag is stored as DWORD 1, so ReadExactFlag reads it back as 1.
RegistryValue Flag(std::uint8_t flag) { return platform::DwordValue(flag != 0 ? 1 : 0); }

std::wstring ExecutablePathText() {
  // The UTF-16 form of the path is cut to 259 units, so it fits the stored path with its
  // terminator.
  return platform::CutToUtf16Units(platform::Utf8ToWide(platform::ExecutablePath().string()), kExecutablePathUnits);
}

}  // namespace

RegistryStatus AppSettings::OpenOrCreateKey(RegistryKey& key, bool& created) const {
  const RegistryKey root = RegistryKey::Root(*registry_);
  // created is true whenever the open failed, whether or not the create then succeeds. Callers
  // look at it only after an Ok status.
  created = root.OpenSubKey(kSettingsRegistryKey, key) != RegistryStatus::Ok;
  return created ? root.CreateSubKey(kSettingsRegistryKey, key) : RegistryStatus::Ok;
}

// Opens the key, creating it when missing. A missing or unknown installer code falls back to the
// system's language signals. When neither gives a language, locale keeps its value.
void AppSettings::PickUiLanguage() {
  RegistryKey key;
  bool created = false;
  if (OpenOrCreateKey(key, created) == RegistryStatus::Ok) {
    std::wstring installerCode;
    ReadText(key, L"innolan", kInstallerCodeRoom, installerCode);
    if (const auto name = LanguageOfInstallerCode(installerCode)) {
      locale = *name;
      return;
    }
  }
  if (const auto name = LanguageOfSignals(CurrentLanguageSignals())) locale = *name;
}

void AppSettings::LoadBaseValues() {
  RegistryKey key;
  bool created = false;
  if (OpenOrCreateKey(key, created) != RegistryStatus::Ok) return;
  // Each read keeps the field's current value when the registry value is missing or does not fit,
  // so defaults survive.
  ReadText(key, L"Locale", kLocaleRoom, locale);
  ReadText(key, L"partnerCode", kShortTextRoom, partnerCode);
  ReadText(key, L"partnerCompaignInfo", kCampaignTextRoom, partnerCompaignInfo);
  ReadText(key, L"programShort", kShortTextRoom, programShort);
  ReadText(key, L"innolan", kShortTextRoom, installerLanguage);
  ReadExactFlag(key, L"disableUpdates", disableUpdates);
  ReadExactFlag(key, L"onceMajorUpdate", onceMajorUpdate);
  // The 8-byte room fits the 8-byte binary value that SaveBaseValues writes.
  if (const auto time = ReadNumber(key, L"lastUpdate", kTimeRoom)) lastUpdate = static_cast<std::int64_t>(*time);
  ReadFlagText(key, L"colorTheme", colorTheme);
  ReadFlagText(key, L"darkTheme", darkTheme);
  ReadFlagText(key, L"darkToobar", darkToobar);
  // disableAI keeps the low 8 bits of the number. It is not reduced to 0 or 1 like the flags.
  if (const auto number = ReadNumber(key, L"disableAI", kNumberRoom)) disableAI = static_cast<std::uint8_t>(*number);
  ReadText(key, L"themeName", kShortTextRoom, themeName);
  // A language is picked only when the key was just created. The reads above then find no values,
  // so the pick decides locale. It is not written back here.
  if (created) PickUiLanguage();
}

RegistryStatus AppSettings::SaveBaseValues(const RegistryKey& key) const {
  std::uint8_t time[8];
  // Little-endian bytes: byte i holds bits 8i to 8i+7, so 0x0102 gives 02 01 00 00 00 00 00 00.
  for (int i = 0; i < 8; ++i) time[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(lastUpdate) >> (8 * i));
  // Only the status of the last write, themeName, is returned; earlier failures are not reported.
  key.SetValue(L"Locale", platform::StringValue(locale));
  key.SetValue(L"disableUpdates", Flag(disableUpdates));
  key.SetValue(L"onceMajorUpdate", Flag(onceMajorUpdate));
  key.SetValue(L"lastUpdate", platform::BinaryValue(time));
  key.SetValue(L"colorTheme", FlagText(colorTheme));
  key.SetValue(L"darkTheme", FlagText(darkTheme));
  key.SetValue(L"darkToobar", FlagText(darkToobar));
  key.SetValue(L"disableAI", platform::DwordValue(disableAI));
  return key.SetValue(L"themeName", platform::StringValue(themeName));
}

void AppSettings::Load() {
  // Holds the same mutex as SaveUnderLock, so a load and a save never interleave.
  std::lock_guard lock(SettingsMutex());
  LoadBaseValues();
}

RegistryStatus AppSettings::Save() const {
  return SaveUnderLock([this](const RegistryKey& key) { return SaveBaseValues(key); });
}

// write runs under the mutex with the opened or newly created key. If opening or creating fails,
// that status is returned and write is not called.
RegistryStatus AppSettings::SaveUnderLock(const std::function<RegistryStatus(const RegistryKey&)>& write) const {
  std::lock_guard lock(SettingsMutex());
  RegistryKey key;
  bool created = false;
  if (const auto status = OpenOrCreateKey(key, created); status != RegistryStatus::Ok) return status;
  return write(key);
}

void BatchSettings::LoadMailExportValues() {
  RegistryKey key;
  // Opens without creating; a missing key leaves the mail-export fields unchanged.
  if (RegistryKey::Root(*registry_).OpenSubKey(kSettingsRegistryKey, key) != RegistryStatus::Ok) return;
  ReadInt32(key, L"pst_format", pstFormat);
  ReadInt32(key, L"pst_export_mode", pstExportMode);
  ReadNonZeroFlag(key, L"pst_include_images", pstIncludeImages);
  ReadNonZeroFlag(key, L"pst_merge_single", pstMergeSingle);
  ReadNonZeroFlag(key, L"mail_page_break", mailPageBreak);
}

void BatchSettings::Load() {
  std::lock_guard lock(SettingsMutex());
  LoadBaseValues();
  // The base values come first, because LoadBaseValues may create the key and pick the language.
  LoadMailExportValues();
}

RegistryStatus BatchSettings::Save() const {
  return SaveUnderLock([this](const RegistryKey& key) {
    SaveBaseValues(key);
    // The current executable's path is rewritten on every save.
    key.SetValue(L"path", platform::StringValue(ExecutablePathText()));
    // The int32 to uint32 conversion keeps the bits, so ReadInt32 reads negative values back
    // unchanged.
    key.SetValue(L"pst_format", platform::DwordValue(static_cast<std::uint32_t>(pstFormat)));
    key.SetValue(L"pst_export_mode", platform::DwordValue(static_cast<std::uint32_t>(pstExportMode)));
    key.SetValue(L"pst_include_images", Flag(pstIncludeImages));
    key.SetValue(L"pst_merge_single", Flag(pstMergeSingle));
    return key.SetValue(L"mail_page_break", Flag(mailPageBreak));
  });
}
