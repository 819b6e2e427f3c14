// Text built in a fixed buffer, without allocation or locale, for code that runs inside a
// signal handler. Whatever does not fit is dropped; the text stays terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace services {

template <std::size_t Capacity>
class SignalSafeText {
 public:
  SignalSafeText() { data_[0] = '\0'; }

  SignalSafeText& Append(std::string_view piece) {
    for (char c : piece) {
      if (length_ + 1 >= Capacity) break;
      data_[length_++] = c;
    }
    data_[length_] = '\0';
    return *this;
  }

  // Decimal digits, zero-padded to at least minDigits.
  SignalSafeText& AppendDecimal(std::uint64_t value, std::size_t minDigits = 1) {
    return AppendDigits(value, 10, minDigits, "0123456789");
  }

  // Hexadecimal digits, upper or lower case, zero-padded to at least minDigits.
  SignalSafeText& AppendHex(std::uint64_t value, std::size_t minDigits, bool upperCase) {
    return AppendDigits(value, 16, minDigits, upperCase ? "0123456789ABCDEF" : "0123456789abcdef");
  }

  const char* c_str() const { return data_; }
  std::string_view view() const { return std::string_view(data_, length_); }
  std::size_t size() const { return length_; }

 private:
  // The digits of value in base (at most 64 of them, the binary width of the value).
  SignalSafeText& AppendDigits(std::uint64_t value, unsigned base, std::size_t minDigits,
                               const char* alphabet) {
    char digits[64];
    std::size_t count = 0;
    do {
      digits[sizeof digits - 1 - count++] = alphabet[value % base];
      value /= base;
    } while (value != 0);
    while (count < minDigits && count < sizeof digits) digits[sizeof digits - 1 - count++] = '0';
    return Append(std::string_view(digits + sizeof digits - count, count));
  }

  char data_[Capacity];
  std::size_t length_ = 0;
};

}  // namespace services
