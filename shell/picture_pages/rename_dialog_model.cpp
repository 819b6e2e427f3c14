/*
 * Converts between the settings record's integer flags and fixed-size texts and the values the
 * rename dialog shows. Texts are cut to the field's size on the way back.
 */
#include "shell/picture_pages/rename_dialog_model.h"

#include <iterator>

#include "platform/text.h"

namespace picture_pages {

RenameValues RenameFromSettings(const BatchSettings& settings) {
  RenameValues values;
  values.usePrefix = settings.usePrefix != 0;
  values.useSuffix = settings.useSuffix != 0;
  values.prefix = settings.prefix;
  values.suffix = settings.suffix;
  // Three keys are listed, so a stored case outside 0..2 becomes -1 rather than an index past the
  // list.
  const bool listed = settings.caseMode >= 0 && settings.caseMode < static_cast<int>(std::size(kCaseModeKeys));
  values.caseMode = listed ? settings.caseMode : -1;
  return values;
}

void StoreRename(const RenameValues& values, BatchSettings& settings) {
  settings.suffix = platform::CutToUtf16Units(values.suffix, kNameAffixMaxUnits);
  settings.prefix = platform::CutToUtf16Units(values.prefix, kNameAffixMaxUnits);
  // Negative modes never reach the settings.
  if (values.caseMode >= 0) settings.caseMode = values.caseMode;
  settings.usePrefix = values.usePrefix ? 1 : 0;
  settings.useSuffix = values.useSuffix ? 1 : 0;
}

}  // namespace picture_pages
