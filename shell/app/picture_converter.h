// One run of the command-line picture converter: decode, effects, size, crop or canvas,
// codec options, and the output file.
#pragma once

#include <string>

#include "services/app_settings.h"
#include "shell/app/converter_options.h"

struct ConverterOutcome {
  bool converted = false;
  std::string error;  // one line, when not converted
};

// Converts options.input into the folder options.outFolder. The effects, codec options and
// resolution come from `settings`; the run writes its size, crop and canvas values into it.
// Nothing is written when the input cannot be decoded, the output cannot be written or would
// replace the input; a failed write leaves no file behind.
ConverterOutcome ConvertPicture(const ConverterOptions& options, BatchSettings& settings);
