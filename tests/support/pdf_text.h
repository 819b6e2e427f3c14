// The text of a PDF as pdftotext gives it, and long words and wide lines to look for in it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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

// `count` (at most 1000) short words starting with `first`: "a000 a001 ...".
inline std::string NumberedWords(char first, int count) {
  std::string line;
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(1000 + i).substr(1);
    line += (i == 0 ? "" : " ") + std::string(1, first) + number;
  }
  return line;
}

// A line of 300 short words starting with `first` ("a000 a001 ..."), far wider than a page.
inline std::string WideLine(char first) { return NumberedWords(first, 300); }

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

// The words of a PDF's text.
inline std::unordered_set<std::string> PdfWords(const std::filesystem::path& pdf) {
  platform::ProcessRequest request;
  request.program = "/usr/bin/pdftotext";
  request.arguments = {pdf.string(), "-"};
  request.timeout = std::chrono::seconds(60);
  std::unordered_set<std::string> words;
  std::string word;
  for (const char c : platform::RunProcess(request).output.text + ' ') {
    if (c != ' ' && c != '\n' && c != '\f' && c != '\r') {
      word += c;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}

// A page laid out wider than a PDF's page by fixed widths, as newsletters are.
struct WideLayoutPage {
  std::string name;
  std::string body;
  std::string text;  // its words
};

// A table of 2400 px in four cells of 600, a div of 2000 px, nested tables 2000 px wide, a
// min-width of 2200 px in a style sheet, and a picture 2000 px wide beside a cell of text.
inline std::vector<WideLayoutPage> WideLayoutPages() {
  std::vector<WideLayoutPage> pages;
  std::string cells;
  for (const char first : std::string_view("ghij")) cells += "<td width=\"600\">" + NumberedWords(first, 40) + "</td>";
  pages.push_back({"table", "<table width=\"2400\"><tr>" + cells + "</tr></table>",
                   NumberedWords('g', 40) + " " + NumberedWords('h', 40) + " " + NumberedWords('i', 40) + " " +
                       NumberedWords('j', 40)});
  pages.push_back({"div", "<div style=\"width:2000px\">" + NumberedWords('k', 200) + "</div>", NumberedWords('k', 200)});
  pages.push_back({"nested",
                   "<table width=\"2000\"><tr><td width=\"1000\"><table width=\"1000\"><tr><td width=\"500\">" +
                       NumberedWords('m', 40) + "</td><td width=\"500\">" + NumberedWords('n', 40) +
                       "</td></tr></table></td><td width=\"1000\">" + NumberedWords('o', 60) + "</td></tr></table>",
                   NumberedWords('m', 40) + " " + NumberedWords('n', 40) + " " + NumberedWords('o', 60)});
  pages.push_back({"min-width", "<style>div.wide { min-width: 2200px }</style><div class=\"wide\"><p>" +
                                    NumberedWords('q', 200) + "</p></div>",
                   NumberedWords('q', 200)});
  pages.push_back({"picture",
                   "<table><tr><td><img width=\"2000\" height=\"100\" alt=\"\"></td><td>" + NumberedWords('r', 60) +
                       "</td></tr></table>",
                   NumberedWords('r', 60)});
  return pages;
}

// The share of the words of `text` that are among `words`.
inline double KeptWordShare(const std::string& text, const std::unordered_set<std::string>& words) {
  int all = 0;
  int kept = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    ++all;
    if (words.contains(text.substr(at, end - at))) ++kept;
    at = end + 1;
  }
  return all == 0 ? 1.0 : static_cast<double>(kept) / all;
}

}  // namespace testsupport
