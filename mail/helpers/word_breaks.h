// Break opportunities in the long words of an HTML page, so that the PDF converter wraps a
// long URL, hash or base64 blob instead of cutting it at the page's edge. Its engine can
// break a word anywhere only at a cost that grows with the square of the word's length (a
// 100 KB blob would take minutes); a <wbr> every few characters keeps the wrapping linear.
#pragma once

#include <string>
#include <string_view>

// Words of more characters than this get break opportunities; no word of a language is as
// long, so prose keeps its wrapping.
constexpr std::size_t kLongWord = 64;
// Characters of a long word between two inserted break opportunities.
constexpr std::size_t kWordBreakInterval = 20;

// The page with "<wbr>" after every kWordBreakInterval characters of each word (text between
// blanks and tags) of more than kLongWord characters, outside tags, comments and the elements
// whose text is not markup (script, style, title, textarea, xmp); a character reference counts
// as one character, and a UTF-8 sequence is never split. False, with `broken` untouched, when
// no word is that long.
bool BreakLongWords(std::string_view html, std::string& broken);
