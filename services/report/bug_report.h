// The problem report: the parts it sends (texts, the diagnostic log, chosen crash dumps) and
// the upload to the report server.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "services/report/form_parts.h"

namespace report {

inline constexpr std::uint64_t kMaxLogBytes = 2 * 1024 * 1024;
inline constexpr std::uint64_t kMaxDumpBytes = 40 * 1024 * 1024;
inline constexpr std::size_t kMaxDumpParts = 4;

// The report server; tests give their own.
inline constexpr char kReportUrl[] = "https://reports.tamblet.invalid/kvcrm/api/uploadlog.php";

std::string GetReportProductName();

// True when path is a regular file of 1 to maxBytes bytes, read whole; else out is empty.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   std::uint64_t maxBytes);

// The dumps worth sending from a list newest first: all of up to four, else the newest and
// the three oldest.
std::vector<std::filesystem::path> ChooseDumps(const std::vector<std::filesystem::path>& dumps);

struct ReportContent {
  bool includeDiagnostics = true;
  std::vector<std::filesystem::path> dumps;  // newest first; counted even when not sent
  std::wstring note;
  std::wstring email;
  std::filesystem::path logFile;
};

// The parts in their order: product, sku, version, os, note, email, dumps_found, then the
// log and up to four dumps (at most 40 MiB together) with diagnostics. Unreadable or
// oversized files are left out.
std::vector<FormPart> BuildReportParts(const ReportContent& content);

// Posts the parts to url; on failure error holds "Bad URL", "Network error (...)" or
// "HTTP <status>". A status from 200 up to 399 is success. Setting cancel from another
// thread abandons the upload (a network error).
bool HttpPostMultipart(const std::string& url, const std::vector<FormPart>& parts,
                       std::string& error, const std::string& userAgent,
                       const std::atomic<bool>* cancel = nullptr);

// BuildReportParts and HttpPostMultipart to url with the program's user agent.
bool SendBugReport(const ReportContent& content, std::string& error,
                   const std::string& url = kReportUrl,
                   const std::atomic<bool>* cancel = nullptr);

// A note alone: SendBugReport without diagnostics, dumps or e-mail; the error is dropped.
bool SendBugReportNote(const std::wstring& note, const std::string& url = kReportUrl);

// "<product name> build <version> (<architecture>)" from /etc/os-release and uname.
std::wstring GetOsDescription();
// A path with the user's home folder replaced by "%USER%".
std::wstring AnonymizeUserPath(const std::wstring& path, const std::wstring& homeFolder);

}  // namespace report
