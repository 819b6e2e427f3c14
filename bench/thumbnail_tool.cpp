// The file list's thumbnail step as a command, for timing beside other programs with
// /usr/bin/time -v:
//   thumbnail_tool <picture>...
// makes the 120 x 95 thumbnail of each picture the way the thumbnail worker does (JPEG
// decoded at one eighth, fitted onto white) and prints how many were made.
#include <cstdio>

#include "picture/thumbs/make_thumbnail.h"
#include "picture/thumbs/thumbnail_source.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  int made = 0;
  for (int i = 1; i < argc; ++i) {
    const auto result = thumbs::MakeThumbnail({platform::Utf8ToWide(argv[i]), i, 1}, thumbs::DecodeThumbnailSource,
                                              nullptr);
    if (result->image != nullptr) ++made;
    else std::fprintf(stderr, "no thumbnail: %s\n", argv[i]);
  }
  std::printf("%d\n", made);
  return made == argc - 1 ? 0 : 1;
}
