// Wraps every entry of a libpff table so that a test sees each call by the entry's name
// before it runs: to count calls, or to make one chosen entry fault.
#pragma once

#include "mail/pff/libpff_api.h"

namespace testsupport {

// Called with the entry's name ("libpff_folder_get_sub_message") before every call.
using LibpffCallObserver = void (*)(const char* entryName);

// Replaces every non-null entry of `api` by a wrapper that calls `observer`, then the entry.
// One table at a time: wrapping again replaces the earlier table's wrappers.
void WrapLibpffEntries(LibpffApi& api, LibpffCallObserver observer);

}  // namespace testsupport
