// Reads "attachments-report.csv" back into rows of fields.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ReportRow {
  std::string folder;
  std::string subject;
  std::string date;
  std::string attachment;
  uint64_t size = 0;
  std::string status;
  std::string output;
};

struct ReportFile {
  bool wellFormed = false;  // byte order mark, header and seven quoted fields per row
  std::vector<ReportRow> rows;
};

ReportFile ReadAttachmentReport(const std::filesystem::path& destination);

}  // namespace testsupport
