/*
 * Wraps an argument in double quotes when it holds a blank, tab or quote, escaping the inner
 * quotes.
 */
#include "mail/helpers/command_quote.h"

std::wstring QuoteCommandArg(const std::wstring& argument) {
  if (argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  for (const wchar_t c : argument) {
    if (c == L'"') quoted += L'\\';
    quoted += c;
  }
  quoted += L'"';
  return quoted;
}
