// Small file and line helpers for the log tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace logtest {

inline constexpr char kBom[] = "\xEF\xBB\xBF";

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The lines of a log file's bytes after its byte-order mark, each without its CR LF; a last
// piece without CR LF is kept as a line too, so a torn line shows.
inline std::vector<std::string> LinesAfterBom(std::string_view bytes) {
  std::vector<std::string> lines;
  if (!bytes.starts_with(kBom)) return lines;
  bytes.remove_prefix(3);
  while (!bytes.empty()) {
    const std::size_t end = bytes.find("\r\n");
    lines.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 2);
  }
  return lines;
}

// True when the line is a time stamp "YYYY-MM-DD hh:mm:ss" followed by rest.
inline bool IsStampedLine(std::string_view line, std::string_view rest) {
  constexpr std::string_view kStampShape = "0000-00-00 00:00:00";
  if (line.size() != kStampShape.size() + rest.size()) return false;
  for (std::size_t i = 0; i < kStampShape.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (kStampShape[i] == '0' ? !digit : line[i] != kStampShape[i]) return false;
  }
  return line.substr(kStampShape.size()) == rest;
}

}  // namespace logtest
