// What a start does with its command line before any window exists: convert one picture,
// show the usage text, and whether the first copy opens a path.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct StartDecision {
  // "-in" and "-out" given without "?" or "-help": convert and end, with no instance lock
  // and no window.
  bool runConverter = false;
  // Help asked for ("?" or "-help"), or options given without a conversion.
  bool showUsage = false;
};

// Decided from main()'s arguments after the program name. A path alone, with blanks or
// without, asks for no usage text.
StartDecision DecideStart(std::span<const std::string_view> arguments);
