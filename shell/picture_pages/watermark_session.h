// The watermark sheet's run over the settings: the pages edit the record while the sheet
// runs, and any end but OK puts the whole record back as it was.
#pragma once

#include <functional>

#include "services/app_settings.h"

namespace picture_pages {

// Runs the sheet (runSheet returns true for OK) and restores settings on any other end.
// Nothing is saved.
bool RunWithSettingsRestored(BatchSettings& settings, const std::function<bool()>& runSheet);

}  // namespace picture_pages
