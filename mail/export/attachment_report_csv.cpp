/*
 * Builds the attachment report as one growing string that the caller owns. StartAttachmentReport
 * supplies the byte order mark and the header line. Each AppendReportRow then adds one CRLF-ended
 * line of seven quoted fields in header order, with StatusWord naming the status and CsvQuote
 * escaping each field. AppendIncompleteRow goes through the same row path for the last row of a
 * stopped export, and AttachmentReportPath gives the report's place in the destination.
 */
#include "mail/export/attachment_report_csv.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeaderLine = "Folder,Subject,Date,Attachment,Size,Status,Output\r\n";

}  // namespace

std::string_view StatusWord(AttachmentStatus status) {
  switch (status) {
    case AttachmentStatus::SkippedInline: return "skipped-inline";
    case AttachmentStatus::SkippedExt: return "skipped-ext";
    case AttachmentStatus::SkippedSmall: return "skipped-small";
    case AttachmentStatus::SkippedDup: return "skipped-dup";
    case AttachmentStatus::SkippedEmbedded: return "skipped-embedded";
    case AttachmentStatus::Extracted: return "extracted";
    case AttachmentStatus::Renamed: return "renamed";
    case AttachmentStatus::Overwritten: return "overwritten";
    case AttachmentStatus::WriteFailed: return "write-failed";
    case AttachmentStatus::Damaged: return "damaged";
    case AttachmentStatus::Incomplete: return "incomplete";
  }
  // Reached only for a value outside the listed enumerators; the empty word then quotes as "".
  return {};
}

std::string CsvQuote(std::string_view field) {
  std::string quoted;
  // Room for the field and its two quotes; each doubled quote inside can grow the string past
  // this.
  quoted.reserve(field.size() + 2);
  quoted += '"';
  for (const char byte : field) {
    if (byte == '"') quoted += '"';
    quoted += byte;
  }
  quoted += '"';
  return quoted;
}

std::string StartAttachmentReport() {
  std::string report(kByteOrderMark);
  report += kHeaderLine;
  return report;
}

void AppendReportRow(std::string& report, const AttachmentReportRow& row) {
  // The size is printed in decimal and then quoted like every other field, so 1024 becomes "1024".
  const std::string size = std::to_string(row.size);
  // The order must match kHeaderLine. The views point into `row` and the local `size`, both alive
  // until the loop ends.
  const std::string_view fields[] = {row.folder, row.subject, row.date, row.attachment,
                                     size, StatusWord(row.status), row.output};
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) report += ',';
    report += CsvQuote(field);
    first = false;
  }
  report += "\r\n";
}

void AppendIncompleteRow(std::string& report, std::string_view reason, std::string_view output) {
  AttachmentReportRow row;
  // Folder, date and attachment stay empty and size stays 0, so the row reads
  // "","reason","","","0","incomplete","output".
  row.subject = reason;
  row.status = AttachmentStatus::Incomplete;
  row.output = output;
  AppendReportRow(report, row);
}

std::filesystem::path AttachmentReportPath(const std::filesystem::path& destination) {
  return destination / kAttachmentReportFileName;
}
