// The command line as a map from option names ("-in", "-w", ...) to their lists of values.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

class CommandLineArgs {
 public:
  // Splits the command text that follows the program's name into tokens and maps them to
  // options; earlier results are dropped. Returns the number of distinct options. A text
  // without a blank after its first character yields no tokens.
  int Parse(std::wstring_view commandLine);

  // True for a token of at least 2 characters that begins with "-" not followed by a digit.
  static bool IsOption(std::wstring_view token);
  // Names are case-sensitive.
  bool HasOption(std::wstring_view name) const;
  // Value `index` of the option; throws int 0 when the option or the value is missing.
  std::wstring GetValue(std::wstring_view name, unsigned index) const;
  // Value `index` of the option, or the fallback (empty when null) when it is missing.
  std::wstring GetValueOr(std::wstring_view name, unsigned index, const wchar_t* fallback) const;
  // The number of values of the option, -1 when it is missing.
  int GetValueCount(std::wstring_view name) const;
  // Tokens found by the last Parse: values, quoted runs and empty tokens included.
  int tokenCount() const { return tokenCount_; }

 private:
  const std::vector<std::wstring>* ValuesOf(std::wstring_view name) const;

  std::map<std::wstring, std::vector<std::wstring>, std::less<>> options;
  int tokenCount_ = 0;
};
