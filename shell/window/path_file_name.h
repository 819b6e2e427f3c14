// The name a row or cell shows for a path.
#pragma once

#include <string>

// The part of the path after its last "/" or "\" (the whole path when it has neither).
inline std::wstring FileNameOfPath(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
