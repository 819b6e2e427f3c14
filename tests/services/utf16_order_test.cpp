#include "services/utf16_order.h"

#include <gtest/gtest.h>

namespace services {
namespace {

TEST(Utf16Order, ComparesAsUtf16CodeUnits) {
  const Utf16CodeUnitLess less;
  EXPECT_TRUE(less(L"DE", L"de"));
  EXPECT_TRUE(less(L"de", L"en"));
  EXPECT_TRUE(less(L"d", L"de"));
  EXPECT_FALSE(less(L"de", L"de"));
  EXPECT_TRUE(less(L"\uD7FF", L"\U0001F600"));  // below the surrogates
  EXPECT_TRUE(less(L"\U0001F600", L"\uE000"));  // a pair starts with D83D
  EXPECT_TRUE(less(L"\U0001F600", L"\uFFFD"));
  EXPECT_FALSE(less(L"\uFFFD", L"\U0010FFFF"));
}

}  // namespace
}  // namespace services
