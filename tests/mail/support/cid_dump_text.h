// The text the inline-image listing prints, caught in a temporary stream.
#pragma once

#include <cstdio>
#include <string>

namespace testsupport {

// What `print` writes to the stream it is handed.
template <typename Print>
std::string CidDumpText(Print print) {
  std::FILE* out = std::tmpfile();
  print(out);
  std::rewind(out);
  std::string text;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, read);
  std::fclose(out);
  return text;
}

}  // namespace testsupport
