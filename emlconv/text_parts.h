// The inline text parts of a letter: which alternative is shown, and the parts in the
// message's order, the first as the body and the others below it, so that no inline text
// goes missing from a page.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quillfen {

// One inline text part, decoded to UTF-8 and never empty.
struct TextPart {
  bool html = false;
  std::string text;
};

// Of a multipart/alternative, one list of parts per child: the first child's parts that hold
// HTML, else the first child's that hold any text; empty when none does.
std::vector<TextPart> ChooseAlternative(std::vector<std::vector<TextPart>>& children);

// Adds an inline text part without its NUL bytes, which no letter shows; false, with nothing
// added, when no text is left.
bool AddTextPart(std::vector<TextPart>& parts, bool html, std::string text);

// The first HTML part's index, else 0.
std::size_t FirstHtmlPartIndex(const std::vector<TextPart>& parts);

// The parts but the first (the body), in order.
std::vector<TextPart> PartsBesideBody(std::vector<TextPart> parts);

// Each part in order after a rule: HTML through showHtml, plain text as PlainTextElement.
std::string FurtherPartsHtml(const std::vector<TextPart>& parts,
                             const std::function<std::string(const std::string&)>& showHtml);

}  // namespace quillfen
