// The HTML around rendered letters: the page head with its stylesheet and the page end.
#pragma once

#include <string>
#include <string_view>

namespace quillfen {

// The end of every page.
inline constexpr std::string_view kPageEnd = "</body></html>";

// Opens the block of an attached message shown below the letter that carries it.
inline constexpr std::string_view kAttachedLetterOpen =
    "<div style=\"margin-top:24px;padding-left:12px;border-left:3px solid #ccc;\">";

// The stylesheet rules of the header table, the body and the attachment list, without the
// style element around them.
std::string_view LetterStyleRules();

// A plain text body escaped into a pre element that keeps its lines: a lone CR is a line
// break and NUL bytes are left out.
std::string PlainTextElement(std::string_view text);

// A standalone page of one letter: head with the escaped subject (cut to
// kMaxShownHeaderBytes) as title, the stylesheet, the fragment and the page end.
std::string SingleLetterPage(std::string_view subject, std::string_view fragment);

}  // namespace quillfen
