// Renames multipart boundaries that the MIME library cannot take (quotes, backslashes,
// apostrophes, control or 8-bit bytes) to generated names.
#pragma once

#include <string>

namespace quillfen {

// At most this many distinct bad boundaries are renamed in one text.
constexpr std::size_t kMaxRenamedBoundaries = 16;

// Finds every "boundary=" (any case, anywhere in the text); the k-th distinct bad value
// becomes "QuillfenBoundary<k>_<length in bytes>" in each boundary parameter that holds it
// and at the start of each delimiter line ("--" + value at the start of a line). Body text
// elsewhere is never touched.
void NormaliseBoundaries(std::string& text);

}  // namespace quillfen
