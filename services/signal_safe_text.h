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
    char digits[20];
    std::size_t count = 0;
    do {
      digits[sizeof digits - 1 - count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count < minDigits && count < sizeof digits) digits[sizeof digits - 1 - count++] = '0';
    return Append(std::string_view(digits + sizeof digits - count, count));
  }

  // Hexadecimal digits, upper or lower case, zero-padded to at least minDigits.
  SignalSafeText& AppendHex(std::uint64_t value, std::size_t minDigits, bool upperCase) {
    const char* alphabet = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[16];
    std::size_t count = 0;
    do {
      digits[sizeof digits - 1 - count++] = alphabet[value & 0xF];
      value >>= 4;
    } while (value != 0);
    while (count < minDigits && count < sizeof digits) digits[sizeof digits - 1 - count++] = '0';
    return Append(std::string_view(digits + sizeof digits - count, count));
  }

  const char* c_str() const { return data_; }
  std::string_view view() const { return std::string_view(data_, length_); }
  std::size_t size() const { return length_; }

 private:
  char data_[Capacity];
  std::size_t length_ = 0;
};

}  // namespace services
