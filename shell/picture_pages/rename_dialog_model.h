// The rename dialog's model: the output-name options (prefix, suffix, letter case) as the
// dialog shows them, read from and stored into the settings record.
#pragma once

#include <cstddef>
#include <string>

#include "services/app_settings.h"

namespace picture_pages {

// The case list's entries: keep, lower case, upper case.
inline constexpr const wchar_t* kCaseModeKeys[] = {L"OLDCASE", L"LOWERCASE", L"UPPERCASE"};
// Longest prefix or suffix, in UTF-16 units: the settings' field less its terminator.
inline constexpr std::size_t kNameAffixMaxUnits = BatchSettings::kNameAffixUnits - 1;

struct RenameValues {
  bool usePrefix = false;
  bool useSuffix = false;
  std::wstring prefix;
  std::wstring suffix;
  int caseMode = 0;  // -1 when the settings hold no listed case
};

RenameValues RenameFromSettings(const BatchSettings& settings);
// Longer texts are cut to kNameAffixMaxUnits without splitting a character; a case mode of
// -1 leaves the settings' one as it was.
void StoreRename(const RenameValues& values, BatchSettings& settings);

}  // namespace picture_pages
