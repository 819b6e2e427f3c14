/*
 * Takes a snapshot of the settings, runs the sheet, and on any end but OK writes the whole
 * snapshot back through Update.
 */
#include "shell/picture_pages/watermark_session.h"

namespace picture_pages {

bool RunWithSettingsRestored(BatchSettings& settings, const std::function<bool()>& runSheet) {
  const BatchSettings before = settings.Snapshot();
  const bool ok = runSheet();
  if (!ok) settings.Update([&](BatchSettings& s) { s = before; });
  return ok;
}

}  // namespace picture_pages
