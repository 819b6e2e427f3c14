/*
 * Builds one HTML document from many message pages by cutting each page down to its body and
 * appending it, wrapped, to a growing string. Finish closes a copy, so AddPage may still follow
 * it.
 */
#include "mail/export/merged_html.h"

#include <algorithm>

namespace brantic {
namespace {

// The first place of `needle` in `text`, ASCII case ignored.
std::size_t FindIgnoringCase(std::string_view text, std::string_view needle, std::size_t from = 0) {
  // Only A to Z are folded, so any other byte, UTF-8 included, must match exactly.
  const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); };
  // A start past the end is clamped to the end, which yields npos instead of an iterator out of
  // range.
  const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                                 needle.begin(), needle.end(),
                                 [&lower](char a, char b) { return lower(a) == lower(b); });
  return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

}  // namespace

std::string_view PageBody(std::string_view page) {
  // Example: "<HTML><BODY class=x>hi</Body>" finds the tag at 6 and its '>' at 19, so the body
  // starts at 20 and is "hi".
  const std::size_t open = FindIgnoringCase(page, "<body");
  if (open == std::string_view::npos) return page;
  const std::size_t openEnd = page.find('>', open);
  if (openEnd == std::string_view::npos) return page;
  const std::size_t start = openEnd + 1;
  std::size_t end = FindIgnoringCase(page, "</body>", start);
  if (end == std::string_view::npos) end = page.size();
  return page.substr(start, end - start);
}

MergedHtmlDocument::MergedHtmlDocument()
    : html_("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") {}

void MergedHtmlDocument::AddPage(std::string_view page) {
  // The break sits between blocks, never before the first block or after the last.
  if (pages_ > 0) html_ += "<div style=\"page-break-after:always;\"></div>";
  html_ += "<div class=\"email-page\">";
  html_ += PageBody(page);
  html_ += "</div>";
  ++pages_;
}

std::string MergedHtmlDocument::Finish() const { return html_ + "</body></html>"; }

}  // namespace brantic
