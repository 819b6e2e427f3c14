// Orders wide texts as their UTF-16 code units compare: characters above U+FFFF (surrogate
// pairs) sort before U+E000..U+FFFF.
#pragma once

#include <string_view>

namespace services {

struct Utf16CodeUnitLess {
  bool operator()(std::wstring_view a, std::wstring_view b) const;
};

}  // namespace services
