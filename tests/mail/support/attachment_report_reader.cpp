/*
 * Parses the CSV attachment report that an export leaves in its destination back into typed rows.
 * ReadField takes one double-quoted field. ReadAttachmentReport checks the leading bytes and
 * header line, then reads rows of seven fields until the text ends. It sets wellFormed only when
 * every byte was consumed that way.
 */
#include "tests/mail/support/attachment_report_reader.h"

#include <fstream>
#include <iterator>
#include <string_view>

namespace testsupport {
namespace {

constexpr std::string_view kStart =
    "\xEF\xBB\xBF"
    "Folder,Subject,Date,Attachment,Size,Status,Output\r\n";

// One quoted field at text[pos]; pos moves past it. False when the field is not quoted.
bool ReadField(std::string_view text, std::size_t& pos, std::string& field) {
  field.clear();
  // An unquoted field fails at once, and so does a quote that never closes. For `"a""b",` read
  // from 0, field becomes a"b and pos stops on the comma.
  if (pos >= text.size() || text[pos] != '"') return false;
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] != '"') {
      field += text[pos];
    } else if (pos + 1 < text.size() && text[pos + 1] == '"') {
      field += '"';
      ++pos;
    } else {
      ++pos;
      return true;
    }
  }
  return false;
}

}  // namespace

ReportFile ReadAttachmentReport(const std::filesystem::path& destination) {
  std::ifstream in(destination / "attachments-report.csv", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  ReportFile report;
  const std::string_view text = bytes;
  // A missing file reads as empty bytes, so it fails here with no rows.
  if (text.substr(0, kStart.size()) != kStart) return report;
  std::size_t pos = kStart.size();
  while (pos < text.size()) {
    std::string fields[7];
    for (int i = 0; i < 7; ++i) {
      // On any break, the rows read so far are kept but wellFormed stays false. A report with only
      // the header is well formed and has no rows.
      if (!ReadField(text, pos, fields[i])) return report;
      const std::string_view separator = i < 6 ? "," : "\r\n";
      if (text.substr(pos, separator.size()) != separator) return report;
      pos += separator.size();
    }
    report.rows.push_back(
        {fields[0], fields[1], fields[2], fields[3], std::stoull(fields[4]), fields[5], fields[6]});
  }
  report.wellFormed = true;
  return report;
}

}  // namespace testsupport
