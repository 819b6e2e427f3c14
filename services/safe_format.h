// Fills a text from a language file that serves as a format, without printf: each "%d" and
// "%s" takes the next argument when that argument is of its kind; every other "%" sequence
// ("%%", "%n", "%x", "%5d", a placeholder without its argument) stays as written.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace services {

// One argument: a whole number for "%d" or a text for "%s".
class FormatArg {
 public:
  template <std::integral Number>
  FormatArg(Number number) : isNumber_(true), number_(std::to_wstring(number)), text_(number_) {}
  FormatArg(std::wstring_view text) : text_(text) {}
  FormatArg(const std::wstring& text) : text_(text) {}
  FormatArg(const wchar_t* text) : text_(text != nullptr ? text : L"") {}
  FormatArg(const FormatArg&) = delete;
  FormatArg& operator=(const FormatArg&) = delete;

  // Whether this argument fills the placeholder "%<conversion>".
  bool Fills(wchar_t conversion) const { return conversion == (isNumber_ ? L'd' : L's'); }
  std::wstring_view text() const { return text_; }

 private:
  bool isNumber_ = false;
  std::wstring number_;
  std::wstring_view text_;
};

// The arguments are used in order; one that does not fit the next placeholder waits for the
// next one that does. Arguments left over are ignored.
std::wstring SafeFormat(std::wstring_view format, std::initializer_list<FormatArg> args);

}  // namespace services
