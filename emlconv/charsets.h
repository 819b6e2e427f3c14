// MIME charset labels to UTF-8: the label's code page, conversion over iconv, and the
// Windows-1252 reading of raw 8-bit text that is not UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quillfen {

constexpr unsigned kCodePageUtf8 = 65001;
constexpr unsigned kCodePageWindows1252 = 1252;

// The Windows code page of a MIME label (case and surrounding white space ignored): UTF-8
// and ASCII labels, empty and unknown ones give 65001.
unsigned CharsetToCodePage(std::string_view label);

// The bytes read in the code page, as UTF-8. Bytes the code page does not define become
// U+FFFD. A code page without a converter here gives Utf8OrCp1252 of the bytes.
std::string CodePageToUtf8(std::string_view bytes, unsigned codePage);

// The bytes read in the labelled charset, as UTF-8 (never anything but well-formed UTF-8).
// Every label but UTF-8 and ASCII goes through its code page or the system converter (with
// the aliases mail programs write: ks_c_5601-1987, gb2312, x-sjis, ...), also when the bytes
// happen to be valid UTF-8; UTF-16 without a byte-order mark takes the likelier byte order.
// UTF-8, ASCII and unknown labels read well-formed UTF-8 as it is and other text as
// Windows-1252.
std::string CharsetToUtf8(std::string_view bytes, std::string_view label);

// Well-formed UTF-8 unchanged; anything else read as Windows-1252.
std::string Utf8OrCp1252(std::string_view bytes);

}  // namespace quillfen
