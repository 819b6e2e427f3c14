/*
 * Chooses between the converter and the usage text by matching whole argument tokens.
 */
#include "shell/app/start_dispatch.h"

#include <algorithm>

#include "services/command_line_args.h"
#include "platform/text.h"

namespace {

bool IsHelpRequest(std::string_view argument) { return argument == "?" || argument == "-help"; }

bool IsOptionToken(std::string_view argument) {
  return CommandLineArgs::IsOption(platform::Utf8ToWide(argument));
}

}  // namespace

StartDecision DecideStart(std::span<const std::string_view> arguments) {
  const auto has = [&](std::string_view name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
  };
  const bool help = std::any_of(arguments.begin(), arguments.end(), IsHelpRequest);
  StartDecision decision;
  // Help wins over conversion: "-in a -out b ?" shows the usage text and converts nothing.
  decision.runConverter = has("-in") && has("-out") && !help;
  // Any token that CommandLineArgs::IsOption accepts also asks for usage when no conversion runs,
  // so options without "-in" and "-out" are never silently ignored.
  decision.showUsage = !decision.runConverter &&
                       (help || std::any_of(arguments.begin(), arguments.end(), IsOptionToken));
  return decision;
}
