#include "services/utf16_order.h"

#include <algorithm>

namespace services {
namespace {

// A rank that orders code points as their first UTF-16 units do.
char32_t Utf16Rank(wchar_t c) {
  const auto point = static_cast<char32_t>(c);
  return point >= 0xE000 && point <= 0xFFFF ? point + 0x110000 : point;
}

}  // namespace

bool Utf16CodeUnitLess::operator()(std::wstring_view a, std::wstring_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
    return Utf16Rank(x) < Utf16Rank(y);
  });
}

}  // namespace services
