/*
 * Splits row-indexed work into contiguous bands and runs them in parallel, with fewer bands when
 * the total work is small so that a small job stays on the calling thread. Band 0 runs on the
 * caller after the other bands have been started, and every started thread is joined before
 * returning.
 */
#include "imagekit/ops/row_bands.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace imagekit {
namespace {

// Below this much work a thread costs more than it saves.
constexpr std::uint64_t kMinWorkPerThread = 1u << 18;

}  // namespace

void ForEachRowBand(std::uint32_t rowCount, std::uint64_t workPerRow,
                    const std::function<void(std::uint32_t begin, std::uint32_t end)>& work) {
  if (rowCount == 0) return;
  const std::uint64_t total = std::uint64_t{rowCount} * std::max<std::uint64_t>(workPerRow, 1);
  const std::uint64_t cores = std::max(1u, std::thread::hardware_concurrency());
  const auto bands = static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(total / kMinWorkPerThread, 1, std::min<std::uint64_t>(cores, rowCount)));
  if (bands == 1) {
    work(0, rowCount);
    return;
  }
  std::vector<std::thread> threads;
  threads.reserve(bands - 1);
  auto bandStart = [&](std::uint32_t band) {
    // Band b starts at rowCount * b / bands, so band sizes differ by at most one row, and the last
    // band ends exactly at rowCount.
    return static_cast<std::uint32_t>(std::uint64_t{rowCount} * band / bands);
  };
  for (std::uint32_t band = 1; band < bands; ++band) {
    const std::uint32_t begin = bandStart(band), end = bandStart(band + 1);
    try {
      threads.emplace_back([&work, begin, end] { work(begin, end); });
    } catch (const std::system_error&) {
      work(begin, end);  // no thread to be had: this one does the band
    }
  }
  work(0, bandStart(1));
  for (std::thread& thread : threads) thread.join();
}

}  // namespace imagekit
