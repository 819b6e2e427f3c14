// The three layouts: ANSI, Unicode, and Unicode with 4 KiB pages.
#include "mail/ndb/format_layout.h"

namespace ndb {
namespace {

constexpr FormatLayout kAnsiLayout{4, 512, 496, 1, 500, 508, 504, 12, 64, 8192, 12, false};
constexpr FormatLayout kUnicodeLayout{8, 512, 488, 1, 496, 500, 504, 16, 64, 8192, 24, false};
constexpr FormatLayout kUnicode4kLayout{8, 4096, 4056, 2, 4072, 4076, 4080, 24, 512, 65536, 24, true};

}  // namespace

const FormatLayout& LayoutOf(FileFormat format) {
  switch (format) {
    case FileFormat::Ansi: return kAnsiLayout;
    case FileFormat::Unicode4k: return kUnicode4kLayout;
    case FileFormat::Unicode: break;
  }
  return kUnicodeLayout;
}

}  // namespace ndb
