// One call into libpff with the library's error convention.
#pragma once

#include <utility>

#include "mail/pff/libpff_api.h"

// Calls entry with the arguments and the address of a fresh error pointer, then frees the
// error whatever the result. True only when the entry returned 1; false also when the entry
// is missing (null).
template <typename Entry, typename... Arguments>
bool CallLibpff(Entry entry, Arguments&&... arguments) {
  if (entry == nullptr) return false;
  LibpffError* error = nullptr;
  const auto result = entry(std::forward<Arguments>(arguments)..., &error);
  if (const auto freeError = GetLibpffApi().libpff_error_free) freeError(&error);
  return result == 1;
}
