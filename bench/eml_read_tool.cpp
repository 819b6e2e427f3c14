// Reads every EML file named, or found in a named folder, into headers, text bodies and
// attachment names, and prints how many were read on each road: a whole process to time
// beside another build with /usr/bin/time.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "emlconv/eml_reading.h"

namespace fs = std::filesystem;

namespace {

std::size_t ReadOne(const fs::path& path, int roads[4]) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  quillfen::EmlContent content;
  if (!quillfen::ReadEmlText(text, content)) return 0;
  ++roads[static_cast<int>(content.road)];
  return content.plain.size() + content.html.size() + content.attachmentNames.size();
}

}  // namespace

int main(int argc, char** argv) {
  int roads[4] = {0, 0, 0, 0};
  std::size_t bytes = 0;
  for (int i = 1; i < argc; ++i) {
    if (fs::is_directory(argv[i])) {
      for (const auto& entry : fs::directory_iterator(argv[i])) bytes += ReadOne(entry.path(), roads);
    } else {
      bytes += ReadOne(argv[i], roads);
    }
  }
  std::printf("clean=%d repaired=%d stripped=%d tolerant=%d text=%zu\n", roads[0], roads[1], roads[2], roads[3], bytes);
  return 0;
}
