// The Windows-style command text (what follows the program name) rebuilt from argv, as the
// command-line option map and the second-start hand-off read it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace platform {

// The arguments joined by one blank. An argument with a blank or a tab, or an empty one, is
// enclosed in double quotes; so is a lone argument that is not an option (an option begins
// with "-" followed by a character that is not a decimal digit). Nothing is escaped.
std::string CommandText(std::span<const std::string_view> arguments);

// The same for main()'s argv; argv[0], the program name, is left out.
std::string CommandTextFromArgv(int argc, const char* const* argv);
std::wstring WideCommandTextFromArgv(int argc, const char* const* argv);

}  // namespace platform
