// The one reason with which readers refuse a file whose data end early or are damaged.
#pragma once

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <string_view>

namespace imagekit {

inline constexpr std::string_view kTruncatedOrDamaged = "the file is truncated or damaged";

// "<format>: the file is truncated or damaged", with the decoder's own words in brackets
// after it when it gave any.
inline std::string TruncatedOrDamaged(std::string_view format, std::string_view detail = {}) {
  std::string reason = std::string(format) + ": " + std::string(kTruncatedOrDamaged);
  if (!detail.empty()) reason += " (" + std::string(detail) + ")";
  return reason;
}

// Whether a library's message holds any of `words`, in any case: how a reader tells the
// library's complaints about damaged data from its other errors.
inline bool MentionsAny(std::string_view message, std::initializer_list<std::string_view> words) {
  const auto sameLetter = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
    return std::search(message.begin(), message.end(), word.begin(), word.end(), sameLetter) != message.end();
  });
}

// Whether a reader's error refuses the file as cut or damaged.
inline bool SaysTruncatedOrDamaged(std::string_view error) {
  return error.find(kTruncatedOrDamaged) != std::string_view::npos;
}

}  // namespace imagekit
