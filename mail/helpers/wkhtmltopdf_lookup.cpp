/*
 * Locates the HTML-to-PDF converter, letting the QUILLFEN_WKHTMLTOPDF environment variable
 * override the usual search.
 */
#include "mail/helpers/wkhtmltopdf_lookup.h"

#include <cstdlib>

#include "platform/tool_lookup.h"

std::filesystem::path FindWkhtmltopdf() {
  const char* overridePath = std::getenv("QUILLFEN_WKHTMLTOPDF");
  return platform::FindTool("wkhtmltopdf", overridePath != nullptr ? overridePath : "");
}
