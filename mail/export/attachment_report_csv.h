// "attachments-report.csv": one row per attachment the export met, UTF-8 with a byte order
// mark, every field quoted, CR LF line ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

inline constexpr std::string_view kAttachmentReportFileName = "attachments-report.csv";

// What became of one attachment.
enum class AttachmentStatus {
  SkippedInline,
  SkippedExt,
  SkippedSmall,
  SkippedDup,
  SkippedEmbedded,  // an attached message or other item: not exported, no data of its own
  Extracted,
  Renamed,
  Overwritten,
  WriteFailed,
  Damaged,     // a message's attachments, or the rest of them, lost to damage in the mailbox
  Incomplete,  // the last row of an export that stopped on a write error
};

// The report's word for a status: "skipped-inline", "extracted", "write-failed" ...
std::string_view StatusWord(AttachmentStatus status);

// The field in double quotes, each double quote inside doubled; nothing else is escaped.
std::string CsvQuote(std::string_view field);

struct AttachmentReportRow {
  std::string_view folder;      // mailbox folder path as the folder table holds it
  std::string_view subject;     // as read from the message
  std::string_view date;        // the message's date text
  std::string_view attachment;  // the attachment's own name or its fallback name
  std::uint64_t size = 0;       // data length in bytes
  AttachmentStatus status = AttachmentStatus::Extracted;
  std::string_view output;      // path written or tried; empty for a skipped attachment
};

// The byte order mark and the header line: where every report starts.
std::string StartAttachmentReport();

void AppendReportRow(std::string& report, const AttachmentReportRow& row);

// The last row of an export that stopped early: the reason in the Subject column, the
// status "incomplete" and the file that could not be written in the Output column.
void AppendIncompleteRow(std::string& report, std::string_view reason, std::string_view output);

// The report's place: the destination folder itself, whatever the layout.
std::filesystem::path AttachmentReportPath(const std::filesystem::path& destination);
