/*
 * Scans the format once, copying characters and putting the next unused argument in each
 * placeholder that argument fills.
 */
#include "services/safe_format.h"

namespace services {

std::wstring SafeFormat(std::wstring_view format, std::initializer_list<FormatArg> args) {
  std::wstring result;
  result.reserve(format.size());
  const FormatArg* next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == L'%' && i + 1 < format.size()) {
      const wchar_t conversion = format[i + 1];
      if (conversion == L'%') {  // kept as a pair, so it never starts a placeholder
        result.append(L"%%");
        ++i;
        continue;
      }
      // A non-matching argument is not skipped: with (5, L"x") and "%s %d", %s stays as written,
      // %d takes 5, and x goes unused.
      if (next != args.end() && next->Fills(conversion)) {
        result.append(next->text());
        ++next;
        ++i;
        continue;
      }
    }
    result.push_back(format[i]);
  }
  return result;
}

}  // namespace services
