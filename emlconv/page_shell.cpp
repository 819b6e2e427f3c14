/*
 * Builds the fixed HTML around rendered letters: a shared stylesheet, a pre element for plain text
 * bodies, and the full page of a single letter wrapped around its fragment.
 */
#include "emlconv/page_shell.h"

#include "emlconv/header_cut.h"
#include "mail/helpers/html_text.h"
#include "platform/text.h"

namespace quillfen {

std::string_view LetterStyleRules() {
  return "body{font-family:\"Segoe UI\",\"Segoe UI Emoji\",Arial,sans-serif;margin:16px;color:#222;}"
         ".hdr{border-collapse:collapse;margin-bottom:16px;width:100%;}"
         ".hdr td{padding:4px 8px;vertical-align:top;}"
         ".hdr .lbl{font-weight:600;width:72px;color:#555;}"
         ".att{margin-top:24px;font-size:90%;color:#555;}";
}

std::string PlainTextElement(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') continue;
    // A CR followed by LF is kept, and a lone CR, including a final one, becomes LF. For example,
    // "a\rb\r\nc" becomes "a\nb\r\nc".
    lines += c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n') ? '\n' : c;
  }
  return "<pre style=\"white-space:pre-wrap;font-family:Segoe UI, sans-serif;\">" + HtmlEscape(lines) + "</pre>";
}

std::string SingleLetterPage(std::string_view subject, std::string_view fragment) {
  std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
  // The subject is cut before escaping, so the limit counts raw bytes, not escaped ones.
  page += HtmlEscape(platform::CutUtf8ToBytes(subject, kMaxShownHeaderBytes));
  page += "</title><style>";
  page += LetterStyleRules();
  page += "</style></head><body>";
  page += fragment;
  page += kPageEnd;
  return page;
}

}  // namespace quillfen
