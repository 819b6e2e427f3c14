// Where the external HTML-to-PDF converter is.
#pragma once

#include <filesystem>

// The converter's full path: $QUILLFEN_WKHTMLTOPDF when it names an executable file, else
// "wkhtmltopdf" in the program's tools/ folder, the program's folder or on PATH. Empty when
// there is none.
std::filesystem::path FindWkhtmltopdf();
