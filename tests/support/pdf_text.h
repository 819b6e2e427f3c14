// The text of a PDF as pdftotext gives it, and long words and wide lines to look for in it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/process_runner.h"

namespace testsupport {

// The PDF's text without its blanks and line and page breaks, so that a word the page wrapped
// reads as one.
inline std::string PdfTextWithoutBlanks(const std::filesystem::path& pdf) {
  platform::ProcessRequest request;
  request.program = "/usr/bin/pdftotext";
  request.arguments = {pdf.string(), "-"};
  request.timeout = std::chrono::seconds(60);
  std::string text;
  for (const char c : platform::RunProcess(request).output.text) {
    if (c != ' ' && c != '\n' && c != '\f' && c != '\r') text += c;
  }
  return text;
}

// One word of letters and digits (as base64 blobs and hashes are), starting with `first`.
inline std::string LongWord(std::size_t length, char first) {
  constexpr char kLetters[] = "ab0cd1ef2gh3ij4kl5mn6op7qr8st9uvwxyz";
  std::string word(1, first);
  for (std::size_t i = 1; i < length; ++i) word += kLetters[(i * 7 + static_cast<unsigned char>(first)) % 36];
  return word;
}

// A line of 300 short words starting with `first` ("a000 a001 ..."), far wider than a page.
inline std::string WideLine(char first) {
  std::string line;
  for (int i = 0; i < 300; ++i) {
    const std::string number = std::to_string(1000 + i).substr(1);
    line += (i == 0 ? "" : " ") + std::string(1, first) + number;
  }
  return line;
}

// The letters of the wide lines of UnwrappedLinesHtml.
inline constexpr std::string_view kUnwrappedLineLetters = "abcdef";

// An HTML body with a wide line (WideLine) in each place whose style keeps it on one line: a
// pre element, a white-space:nowrap style attribute, a nowrap table cell, a nowrap rule and
// a pre rule of a style sheet, and nobr.
inline std::string UnwrappedLinesHtml() {
  return "<style>.keep { WHITE-SPACE : nowrap } p.code{white-space:pre;}</style><pre>" + WideLine('a') +
         "\nsecond line</pre><div style=\"color:#333;white-space:nowrap\">" + WideLine('b') +
         "</div><table><tr><td nowrap>" + WideLine('c') + "</td></tr></table><p class=\"keep\">" + WideLine('d') +
         "</p><p class=code>" + WideLine('e') + "</p><nobr>" + WideLine('f') + "</nobr>";
}

// The letters of UnwrappedLinesHtml's wide lines that do not stand whole in a PDF's text
// (PdfTextWithoutBlanks); empty when every one does.
inline std::string MissingWideLines(const std::string& textWithoutBlanks) {
  std::string missing;
  for (const char letter : kUnwrappedLineLetters) {
    std::string line = WideLine(letter);
    std::erase(line, ' ');
    if (textWithoutBlanks.find(line) == std::string::npos) missing += letter;
  }
  return missing;
}

}  // namespace testsupport
