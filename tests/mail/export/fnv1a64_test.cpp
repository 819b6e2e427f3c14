/*
 * Checks Fnv1a64 on fixed inputs, and that passing an earlier hash as the second argument
 * continues it, so hashing two parts in turn equals hashing them joined.
 */
#include "mail/export/fnv1a64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Fnv1a64, PublishedValuesAndContinuation) {
  EXPECT_EQ(Fnv1a64(""), 0xCBF29CE484222325ULL);
  EXPECT_EQ(Fnv1a64("a"), 0xAF63DC4C8601EC8CULL);
  EXPECT_EQ(Fnv1a64("foobar"), 0x85944171F73967E8ULL);
  EXPECT_EQ(Fnv1a64(std::string("\0\xff", 2)),
            Fnv1a64(std::string(1, '\xff'), Fnv1a64(std::string(1, '\0'))));
  EXPECT_EQ(Fnv1a64("bar", Fnv1a64("foo")), Fnv1a64("foobar"));
}

}  // namespace
