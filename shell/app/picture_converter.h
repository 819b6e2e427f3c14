// One run of the command-line picture converter: decode, effects, size, crop or canvas,
// codec options, the output file and its EXIF block.
#pragma once

#include <string>

#include "services/app_settings.h"
#include "shell/app/converter_options.h"

struct ConverterOutcome {
  bool converted = false;
  std::string error;  // one line, when not converted
};

// Converts options.input into the folder options.outFolder. The effects, codec options and
// resolution come from `settings`; the run writes its effect switches, size, crop and canvas
// values into it. A JPEG output takes the source's EXIF block, its orientation made 1 when
// the pixels were turned upright.
// Nothing is written when the input cannot be decoded, the output cannot be written or would
// replace the input; a failed write leaves no file behind.
ConverterOutcome ConvertPicture(const ConverterOptions& options, BatchSettings& settings);
