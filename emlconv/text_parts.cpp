/*
 * Builds and arranges a letter's inline TextPart list. AddTextPart admits only parts with text
 * left, and ChooseAlternative picks one child's parts from an alternative. FirstHtmlPartIndex and
 * PartsBesideBody separate the body from the rest, and FurtherPartsHtml renders the rest below the
 * body.
 */
#include "emlconv/text_parts.h"

#include <algorithm>

#include "emlconv/page_shell.h"

namespace quillfen {

// The chosen child's vector is moved out, leaving that entry of children in a moved-from state.
std::vector<TextPart> ChooseAlternative(std::vector<std::vector<TextPart>>& children) {
  const auto holdsHtml = [](const std::vector<TextPart>& parts) {
    return std::any_of(parts.begin(), parts.end(), [](const TextPart& part) { return part.html; });
  };
  auto chosen = std::find_if(children.begin(), children.end(), holdsHtml);
  if (chosen == children.end()) {
    chosen = std::find_if(children.begin(), children.end(), [](const auto& parts) { return !parts.empty(); });
  }
  return chosen != children.end() ? std::move(*chosen) : std::vector<TextPart>();
}

bool AddTextPart(std::vector<TextPart>& parts, bool html, std::string text) {
  // NUL bytes are removed before the emptiness test, so a text made only of NULs is rejected.
  std::erase(text, '\0');
  if (text.empty()) return false;
  parts.push_back({html, std::move(text)});
  return true;
}

std::size_t FirstHtmlPartIndex(const std::vector<TextPart>& parts) {
  const auto html = std::find_if(parts.begin(), parts.end(), [](const TextPart& part) { return part.html; });
  // An empty list also gives 0, so callers must check for emptiness before indexing.
  return html != parts.end() ? static_cast<std::size_t>(html - parts.begin()) : 0;
}

std::vector<TextPart> PartsBesideBody(std::vector<TextPart> parts) {
  if (!parts.empty()) parts.erase(parts.begin());
  return parts;
}

std::string FurtherPartsHtml(const std::vector<TextPart>& parts,
                             const std::function<std::string(const std::string&)>& showHtml) {
  std::string html;
  for (const TextPart& part : parts) {
    // Each part is preceded by a rule, and an empty list gives an empty string.
    html += "<hr>";
    html += part.html ? showHtml(part.text) : PlainTextElement(part.text);
  }
  return html;
}

}  // namespace quillfen
