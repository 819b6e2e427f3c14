// Asks the system to back a large, long-lived buffer with large pages, so that filling it
// takes a few page faults instead of one per small page.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

// A hint only: the whole large pages inside [data, data + bytes) are advised; nothing happens
// for a buffer smaller than one or where the system declines.
void PreferLargePages(void* data, std::size_t bytes);

// Reserves room for `count` elements and advises the room onto large pages.
template <typename T>
void ReserveOnLargePages(std::vector<T>& elements, std::size_t count) {
  elements.reserve(count);
  PreferLargePages(elements.data(), elements.capacity() * sizeof(T));
}

}  // namespace platform
