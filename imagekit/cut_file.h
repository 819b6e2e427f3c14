// The one reason with which readers refuse a file whose data end early or are damaged.
#pragma once

#include <string_view>

namespace imagekit {

inline constexpr std::string_view kTruncatedOrDamaged = "the file is truncated or damaged";

// Whether a reader's error refuses the file as cut or damaged.
inline bool SaysTruncatedOrDamaged(std::string_view error) {
  return error.ends_with(kTruncatedOrDamaged);
}

}  // namespace imagekit
