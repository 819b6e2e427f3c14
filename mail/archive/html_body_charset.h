// An HTML body's bytes as UTF-8: converted from the charset it declares (or the message's
// code page) and declared as UTF-8, so that text put into it reads in the same charset.
#pragma once

#include <string>
#include <string_view>

// The code page of UTF-8.
constexpr unsigned kUtf8CodePage = 65001;

// The body as UTF-8. Its source charset: UTF-8 when `codePage` is 65001 and the bytes are
// well-formed UTF-8, else the charset of its first meta declaration that names a known one,
// else `codePage` when neither 0 nor 65001, else UTF-8 when the bytes are well-formed UTF-8,
// else Windows-1252. Every meta charset declaration is rewritten to "utf-8"; a document
// without one gets <meta charset="utf-8"> after its first html or head tag, or after the
// doctype it starts with.
std::string HtmlBodyAsUtf8(std::string_view html, unsigned codePage);
