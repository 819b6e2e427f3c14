/*
 * The program-wide BatchSettings, held in a NeverDestroyed wrapper and exposed as theSettings.
 */
#include "platform/never_destroyed.h"
#include "services/app_settings.h"

namespace {

platform::NeverDestroyed<BatchSettings> settings;

}  // namespace

BatchSettings& theSettings = *settings;
