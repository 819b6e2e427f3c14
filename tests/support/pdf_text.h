// The text of a PDF as pdftotext gives it, and long words to look for in it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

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

}  // namespace testsupport
