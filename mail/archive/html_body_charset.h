// An HTML body's bytes as UTF-8: converted from the charset it declares (or the message's
// code page) and declared as UTF-8, so that text put into it reads in the same charset.
#pragma once

#include <string>
#include <string_view>

// The code page of UTF-8.
constexpr unsigned kUtf8CodePage = 65001;

// The body as UTF-8. Its source charset: `codePage` when it is 65001 (the body is known to be
// UTF-8), else the charset of its first meta declaration that names a known one, else
// `codePage` when not 0, else UTF-8 when the bytes are well-formed UTF-8, else Windows-1252.
// Every meta charset declaration is rewritten to "utf-8"; a document with an html or head tag
// and no declaration gets <meta charset="utf-8"> after the first of them.
std::string HtmlBodyAsUtf8(std::string_view html, unsigned codePage);
