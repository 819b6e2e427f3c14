/*
 * Rebuilds one command string from argument views by joining them with blanks and wrapping some in
 * double quotes; the argv forms skip argv[0], and the wide form converts the joined UTF-8 text.
 */
#include "platform/command_text.h"

#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

bool IsOption(std::string_view argument) {
  return argument.size() >= 2 && argument[0] == '-' && (argument[1] < '0' || argument[1] > '9');
}

bool NeedsQuotes(std::string_view argument, bool lone) {
  return argument.empty() || argument.find_first_of(" \t") != std::string_view::npos || (lone && !IsOption(argument));
}

}  // namespace

std::string CommandText(std::span<const std::string_view> arguments) {
  const bool lone = arguments.size() == 1;
  std::string text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ' ';
    // For example, {"a b", "-x"} gives a quoted a b, then -x; a lone "-5" is quoted because a
    // digit after "-" does not make an option.
    if (NeedsQuotes(arguments[i], lone)) {
      text += '"';
      text += arguments[i];
      text += '"';
    } else {
      text += arguments[i];
    }
  }
  return text;
}

std::string CommandTextFromArgv(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return CommandText(arguments);
}

std::wstring WideCommandTextFromArgv(int argc, const char* const* argv) {
  return Utf8ToWide(CommandTextFromArgv(argc, argv));
}

}  // namespace platform
