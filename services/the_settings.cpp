#include "services/app_settings.h"

BatchSettings& theSettings = *new BatchSettings();
