// Resolution of the libpff exports into a LibpffApi table.
#pragma once

#include "mail/pff/libpff_api.h"

// Fills `api` from the loaded library. Returns false when a required export is missing;
// a missing optional export leaves its entry null.
bool BindLibpffEntryPoints(void* library, LibpffApi& api);
