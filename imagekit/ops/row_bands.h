// Splitting row-by-row work over threads in contiguous bands.
#pragma once

#include <cstdint>
#include <functional>

namespace imagekit {

// Runs `work` over rows [0, rowCount) in contiguous bands, one thread a band; as many
// threads as the machine has, fewer when rowCount x workPerRow is small (one band runs on
// the calling thread). Returns when every band is done.
void ForEachRowBand(std::uint32_t rowCount, std::uint64_t workPerRow,
                    const std::function<void(std::uint32_t begin, std::uint32_t end)>& work);

}  // namespace imagekit
