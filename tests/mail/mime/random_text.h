// Seeded generators of header texts for the round-trip and folding properties.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace testsupport {

class RandomText {
 public:
  explicit RandomText(std::uint32_t seed) : engine_(seed) {}

  std::size_t Size(std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(engine_);
  }
  bool Chance(double probability) { return std::bernoulli_distribution(probability)(engine_); }

  // Lower-case ASCII letters and digits.
  std::string AsciiWord(std::size_t length) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string word;
    for (std::size_t i = 0; i < length; ++i) word += kLetters[Size(0, sizeof kLetters - 2)];
    return word;
  }

  // Valid UTF-8 of `count` characters mixing one- to four-byte sequences.
  std::string Utf8Characters(std::size_t count) {
    static const char* const kCharacters[] = {"a", "Z", "7", "\xC3\xA9", "\xC3\x9F", "\xD0\xB6",
                                              "\xE2\x82\xAC", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"};
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += kCharacters[Size(0, std::size(kCharacters) - 1)];
    return text;
  }

  // Words of ASCII or UTF-8 separated by runs of blanks and TABs.
  std::string Sentence(std::size_t words, std::size_t longestWord) {
    std::string text;
    for (std::size_t i = 0; i < words; ++i) {
      if (i > 0) text += Chance(0.2) ? std::string(Size(1, 3), Chance(0.5) ? ' ' : '\t') : " ";
      text += Chance(0.7) ? AsciiWord(Size(1, longestWord)) : Utf8Characters(Size(1, longestWord));
    }
    return text;
  }

  // Any bytes, CR, LF and NUL included.
  std::string Bytes(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(Size(0, 255));
    return bytes;
  }

 private:
  std::mt19937 engine_;
};

}  // namespace testsupport
