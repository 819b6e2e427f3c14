// The problem report's request body: multipart form parts joined with a fixed boundary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace report {

inline constexpr char kReportBoundary[] = "----KestrelvanLogBoundary8f21ac";

struct FormPart {
  std::string name;
  std::string fileName;  // empty for a text field
  std::string value;     // a text field's text
  std::string contentType;
  std::vector<std::uint8_t> data;  // a file part's bytes
};

// Appends one part: boundary line, disposition, optional type, empty line, bytes, CR LF.
void AppendFormPart(std::string& body, const std::string& boundary, const FormPart& part);
// Every part, then the closing boundary line.
std::string BuildMultipartBody(const std::vector<FormPart>& parts, const std::string& boundary);

}  // namespace report
