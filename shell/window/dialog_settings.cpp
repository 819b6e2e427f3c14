/*
 * Loads and saves the main window's dialog values under the settings registry key, opening or
 * creating the key first. A number is read only from a DWORD value and a text only from a string
 * value, so a value of another type counts as missing. The page values and the batch fields are
 * each named once, in PageValues and ForEachBatchNumber, and both loading and saving walk those
 * lists, so a value name always pairs with the same field.
 */
#include "shell/window/dialog_settings.h"

#include <array>

namespace {

using platform::RegistryKey;
using platform::RegistryStatus;
using platform::RegistryType;
using platform::RegistryValue;

// Texts read back are cut to the stored buffer's 259 characters.
constexpr std::size_t kTextUnits = 259;

// Creation is tried only when opening fails, so a missing key is created empty and the load then
// finds nothing in it.
bool OpenOrCreateKey(platform::RegistryStore& registry, RegistryKey& key) {
  const RegistryKey root = RegistryKey::Root(registry);
  return root.OpenSubKey(kSettingsRegistryKey, key) == RegistryStatus::Ok ||
         root.CreateSubKey(kSettingsRegistryKey, key) == RegistryStatus::Ok;
}

std::optional<std::uint32_t> ReadNumber(const RegistryKey& key, const wchar_t* name) {
  RegistryValue value;
  if (key.QueryValue(name, value) != RegistryStatus::Ok || value.type != RegistryType::Dword) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(platform::NumberFromRegistryBytes(value.data));
}

std::optional<std::wstring> ReadText(const RegistryKey& key, const wchar_t* name) {
  RegistryValue value;
  if (key.QueryValue(name, value) != RegistryStatus::Ok || value.type != RegistryType::String) {
    return std::nullopt;
  }
  std::wstring text = platform::TextFromRegistryBytes(value.data);
  // A longer text is cut, e.g. a 300-character prefix comes back as its first 259 characters.
  if (text.size() > kTextUnits) text.resize(kTextUnits);
  return text;
}

template <typename Field>
void ReadInto(const RegistryKey& key, const wchar_t* name, Field& field) {
  if (const auto number = ReadNumber(key, name)) field = static_cast<Field>(*number);
}

struct PageValue {
  const wchar_t* name;
  std::optional<std::uint32_t>* field;
  bool isSize;
};

// The array points into values, so it is valid only while that object lives.
std::array<PageValue, 5> PageValues(DialogValues& values) {
  return {{{L"width", &values.width, true},
           {L"height", &values.height, true},
           {L"widthType", &values.widthType, false},
           {L"heightType", &values.heightType, false},
           {L"format", &values.format, false}}};
}

// The settings record's fields of this part, by value name.
template <typename Visit>
void ForEachBatchNumber(Visit&& visit, auto& batch) {
  visit(L"_case", batch.caseMode);
  visit(L"usePrefix", batch.usePrefix);
  visit(L"useSuffix", batch.useSuffix);
  visit(L"canvas.width", batch.canvasWidth);
  visit(L"canvas.height", batch.canvasHeight);
  visit(L"canvas.use", batch.useCanvas);
  visit(L"bgcolor", batch.canvasColor);
}

}  // namespace

bool LoadDialogSettings(platform::RegistryStore& registry, const std::wstring& overwriteText,
                        DialogValues& values, BatchSettings& batch) {
  RegistryKey key;
  if (!OpenOrCreateKey(registry, key)) return false;
  // Neither an empty text nor the overwrite entry's text is ever taken as the last folder.
  if (const auto lastDir = ReadText(key, L"LastDir");
      lastDir && !lastDir->empty() && *lastDir != overwriteText) {
    values.lastDestination = *lastDir;
  }
  for (const PageValue& page : PageValues(values)) {
    // A size of 0 leaves the page's own size.
    if (const auto number = ReadNumber(key, page.name); number && (*number != 0 || !page.isSize)) {
      *page.field = number;
    }
  }
  ForEachBatchNumber([&key](const wchar_t* name, auto& field) { ReadInto(key, name, field); },
                     batch);
  if (const auto prefix = ReadText(key, L"prefix")) batch.prefix = *prefix;
  if (const auto suffix = ReadText(key, L"suffix")) batch.suffix = *suffix;
  return true;
}

bool SaveDialogSettings(platform::RegistryStore& registry, const std::wstring& overwriteText,
                        const std::wstring& destination, const DialogValues& values,
                        const BatchSettings& batch) {
  RegistryKey key;
  if (!OpenOrCreateKey(registry, key)) return false;
  if (!destination.empty() && destination != overwriteText) {
    key.SetValue(L"LastDir", platform::StringValue(destination));
  }
  // PageValues takes a non-const object, so it walks a copy of the const values.
  DialogValues known = values;
  for (const PageValue& page : PageValues(known)) {
    // Unknown page values are left unwritten rather than stored as 0.
    if (page.field->has_value()) key.SetValue(page.name, platform::DwordValue(**page.field));
  }
  ForEachBatchNumber(
      [&key](const wchar_t* name, const auto& field) {
        key.SetValue(name, platform::DwordValue(static_cast<std::uint32_t>(field)));
      },
      batch);
  key.SetValue(L"prefix", platform::StringValue(batch.prefix));
  key.SetValue(L"suffix", platform::StringValue(batch.suffix));
  // True once the key is open; the results of the single writes are not checked.
  return true;
}
