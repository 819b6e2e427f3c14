// Reading attachment data of a declared size: memory follows the bytes that arrive.
#include "mail/archive/attachment_data_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// A reader that delivers `available` bytes of 'd' and then reports the end, noting the
// largest buffer capacity it ever saw.
struct SourceOf {
  // A reference to the buffer being filled, so each call sees its current capacity.
  std::string& data;
  uint64_t available;
  uint64_t delivered = 0;
  std::size_t largestCapacity = 0;

  ssize_t operator()(char* target, std::size_t size) {
    // Capacity is sampled before each delivery. This shows how far the reader reserved memory
    // ahead of the bytes that had arrived so far.
    largestCapacity = std::max(largestCapacity, data.capacity());
    // `delivered` never exceeds `available`, so the subtraction cannot wrap. Once it reaches
    // `available`, the count is 0, which signals the end.
    const auto count = static_cast<std::size_t>(std::min<uint64_t>(size, available - delivered));
    std::memset(target, 'd', count);
    delivered += count;
    return static_cast<ssize_t>(count);
  }
};

TEST(ReadDeclaredData, AHugeDeclaredSizeCostsNoMemoryWhenNothingArrives) {
  // Starting with "stale" text checks that the result replaces the old contents instead of
  // appending to them.
  std::string data = "stale";
  SourceOf source{data, 0};
  // std::ref lets the reader's calls update this `source`, not a copy. Its fields are checked
  // afterwards.
  EXPECT_EQ(ReadDeclaredData(512 * kMiB, 1024 * kMiB, std::ref(source), data), 0u);
  EXPECT_TRUE(data.empty());
  EXPECT_LE(source.largestCapacity, 2 * kAttachmentReadChunkBytes);
}

TEST(ReadDeclaredData, TheBufferGrowsWithWhatArrives) {
  std::string data;
  SourceOf source{data, 3 * kMiB + 5};
  EXPECT_EQ(ReadDeclaredData(64 * kMiB, 32 * kMiB, std::ref(source), data), 3 * kMiB + 5);
  // 3 MiB + 5 arrive against a declared 64 MiB, so capacity must track the data rather than the
  // declared size.
  EXPECT_LE(source.largestCapacity, 8 * kMiB) << "grown far ahead of the data";
  EXPECT_EQ(data, std::string(3 * kMiB + 5, 'd'));
}

TEST(ReadDeclaredData, DeclaredSizesAndWhatIsKept) {
  const struct {
    const char* name;
    uint64_t declared;
    uint64_t trusted;
    uint64_t available;
    uint64_t read;
    std::size_t kept;
  } cases[] = {
      {"complete", 1000, 4096, 5000, 1000, 1000},
      {"short read filled with zeros", 1000, 4096, 600, 600, 1000},
      {"nothing read", 1000, 4096, 0, 0, 0},
      {"beyond what the mailbox holds keeps only what arrived", 8000, 4096, 600, 600, 600},
      {"exactly the chunk size", kAttachmentReadChunkBytes, 4 * kMiB, 2 * kMiB,
       kAttachmentReadChunkBytes, kAttachmentReadChunkBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data;
    SourceOf source{data, c.available};
    EXPECT_EQ(ReadDeclaredData(c.declared, c.trusted, std::ref(source), data), c.read);
    EXPECT_EQ(data.size(), c.kept);
    EXPECT_EQ(data.substr(0, c.read), std::string(c.read, 'd'));
  }
}

}  // namespace
