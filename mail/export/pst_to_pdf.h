// Exporting the messages of a mailbox as documents: one PDF, HTML or text file per message
// laid out like the mailbox's folders, or one PDF holding every chosen message. Each message
// goes through its preview page and, for PDF, the HTML-to-PDF converter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "mail/export/pdf_export_options.h"

class PstArchive;

namespace brantic {

// Opens the mailbox in an archive of its own and exports the chosen messages, those of the
// chosen folders, or all. False with the reason as the thread's last engine error. A run
// succeeds only when every message it tried was written: a destination that takes no more
// data (no space, a quota, an I/O error, read-only) stops it with "Export incomplete: cannot
// write <file>: <reason>. N of M messages written.", other failures are counted ("Export
// incomplete: N of M messages written, K failed. Last error: ..."; merged: "... messages in
// <file>, ..."). Files are whole or absent, an earlier file stays until a whole one replaces
// it, and what killed runs left in the folders written into is removed.
bool ExportPstToPdf(const std::filesystem::path& mailbox, const std::filesystem::path& destination,
                    const PdfExportOptions& options);
// Exports the chosen messages (message cache indices) of an open archive.
bool ExportPstMessagesToPdf(PstArchive& archive, const std::filesystem::path& destination,
                            const PdfExportOptions& options);

// Turns one preview page into the output file: a copy, its text, or a PDF through the
// converter (which writes to a work file of this run first when the output path is not ASCII).
// A failure leaves an earlier output file as it was; when a write failed, its error goes to
// writeError and the file to writePlace: the output ("Cannot write <output>: <reason>." in
// error), or "the work file <path>" when the work folder's disk refused the converter's PDF.
bool ConvertPreviewToOutput(const std::filesystem::path& page, const std::filesystem::path& output,
                            std::int32_t outputFormat, const std::filesystem::path& converter, std::string& error,
                            std::error_code* writeError = nullptr, std::string* writePlace = nullptr);

// The messages the calling thread's last export converted; 0 before any export.
std::int32_t GetLastConvertedCount();

// A message of the last export that has no body, by its folder and subject.
struct MessageWithoutBody {
  std::wstring folderPath;
  std::string subject;  // UTF-8
};
// The messages of the calling thread's last export that have no body, in export order: each
// got a page of its header block and attachment names, and is also logged as "no_body".
const std::vector<MessageWithoutBody>& GetLastMessagesWithoutBody();

}  // namespace brantic
