// A PDF's text layer made to give the characters written where a font draws a CJK ideograph
// and its Kangxi or CJK radicals twin with one glyph: the converter's ToUnicode maps may name
// the radical (U+2F00-U+2FD5, U+2E9F, U+2EF3), which copying and searching then give instead
// of the ideograph. The maps are rewritten to the unified ideograph.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The unified ideograph a radical stands for (its compatibility decomposition); any other
// code point as it is.
char32_t UnifiedIdeographOf(char32_t codePoint);

// Whether the UTF-8 text holds a character that has a radical twin, or a radical: a page that
// may need its maps rewritten.
bool MayDrawRadicalTwins(std::string_view utf8);

// The ToUnicode CMap with every destination that names a radical made to name its ideograph;
// sources and everything else unchanged.
std::string UnifyRadicalsInCmap(std::string_view cmap);

// Rewrites the ToUnicode maps of the PDF in place: through checked writes into a file aside,
// renamed over the PDF only once it is written and found whole. False with the cause in error
// ("Cannot write <pdf>: <reason>.", the library's message, or why the rewritten file is not
// whole) when the file cannot be read or rewritten; the file is then untouched.
bool UnifyRadicalsInPdf(const std::filesystem::path& pdf, std::string& error);

// UnifyRadicalsInPdf on the PDF converted from the HTML page when the page may draw radical
// twins; true when there was nothing to rewrite. A PDF that cannot be rewritten stays as the
// converter wrote it.
bool UnifyRadicalsForPage(const std::filesystem::path& html, const std::filesystem::path& pdf, std::string& error);
