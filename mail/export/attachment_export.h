// The attachment export: the attachments of chosen folders or messages of an open archive,
// written into a destination folder with a CSV report of every attachment met.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"

// Progress: the caller's user pointer, messages done and the total. Runs on the export's
// thread; it must be quick and must not call into the archive.
using PwxProgressCallback = void (*)(void* user, int32_t done, int32_t total);

struct PwxExportOptions {
  bool filterByExtension = false;
  std::vector<std::wstring> extensions;  // accepted: lower case with the leading dot (".pdf")
  bool includeInline = false;            // also attachments with a content id
  bool skipSmall = true;
  int32_t skipSmallKb = 20;  // attachments below this many KiB are skipped
  bool skipDuplicates = false;
  bool overwrite = false;   // write over existing files instead of renaming
  bool dateNaming = false;  // names begin with the message date and subject
  bool folderTree = true;   // files lie in the mailbox's folder tree under the destination
  bool writeReport = true;  // "attachments-report.csv" in the destination
  const std::atomic<bool>* cancelFlag = nullptr;  // owned by the caller; true cancels
  PwxProgressCallback progress = nullptr;
  void* progressUser = nullptr;
};

struct PwxFolderSelection {
  int32_t folderIndex = -1;
  std::vector<int32_t> messageIndices;  // positions in the folder; empty selects every message
};

// Exports the selections in their order. *writtenCount, when given, is 0 at entry and then
// the number of files written so far. Every file appears whole under its name or not at all.
// A message whose attachments, all or some, were lost to damage in the mailbox gets a
// "damaged" row in the report, and their number is logged as "pwx_damaged" and given in
// *damagedCount when given (0 at entry).
// A write error that leaves the destination unable to take more (no space, quota, I/O) stops
// the export: its report ends with an "incomplete" row and the result is false with
// "Export incomplete: cannot write <file>: <reason>.". Otherwise true when at least one file
// was written (also after a cancel); false with the reason in the thread's last engine error:
// "PST archive is not open.", "Output directory is empty.", "No messages to export.",
// "Cannot write to the destination folder <folder>: <reason>.", the last failed folder's
// error, "Cannot write <file>: <reason>." of the last failed file, or "No attachments
// extracted.".
bool ExtractPstAttachments(PstArchive& archive, const std::filesystem::path& outputFolder,
                           const PwxExportOptions& options,
                           const std::vector<PwxFolderSelection>& selections,
                           int32_t* writtenCount = nullptr, int32_t* damagedCount = nullptr);
