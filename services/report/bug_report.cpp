/*
 * Builds the problem report's form parts and posts them to the report server. SendBugReport forms
 * the user agent and passes BuildReportParts' output to HttpPostMultipart, which encodes the parts
 * with BuildMultipartBody and hands the body to the platform HTTP client. With diagnostics,
 * BuildReportParts adds the log and the dumps picked by ChooseDumps, each read whole by
 * ReadWholeFile under a size limit. GetOsDescription supplies the "os" text, and AnonymizeUserPath
 * is a standalone helper.
 */
#include "services/report/bug_report.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

#include "platform/http_client.h"
#include "platform/regular_file.h"
#include "platform/text.h"
#include "services/diagnostic_log.h"

namespace report {
namespace {

constexpr char kLogPartFile[] = "kestrelvan.log";

// Only name and value are set; the empty fileName makes AppendFormPart write value as a plain text
// field.
FormPart TextPart(std::string name, std::string value) {
  FormPart part;
  part.name = std::move(name);
  part.value = std::move(value);
  return part;
}

// AppendFormPart writes data instead of value only when fileName is not empty, so a file part
// needs a file name.
FormPart FilePart(std::string name, std::string fileName, std::string type,
                  std::vector<std::uint8_t> data) {
  FormPart part;
  part.name = std::move(name);
  part.fileName = std::move(fileName);
  part.contentType = std::move(type);
  part.data = std::move(data);
  return part;
}

// Returns the text after "PRETTY_NAME=" (12 characters), with one pair of matching outer quotes
// removed; PRETTY_NAME="Example OS" gives Example OS. Returns "Linux" when the file cannot be read
// or has no such line.
std::string OsReleaseName() {
  std::ifstream release("/etc/os-release");
  std::string line;
  while (std::getline(release, line)) {
    if (!line.starts_with("PRETTY_NAME=")) continue;
    std::string value = line.substr(12);
    // A lone quote or mismatched quotes stay as written, because both ends must be the same quote
    // character.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return "Linux";
}

}  // namespace

std::string GetReportProductName() { return "Parcelwick"; }

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   std::uint64_t maxBytes) {
  out.clear();
  const std::optional<platform::RegularFile> file = platform::OpenRegularFile(path);
  // The size reported at open sets the buffer size, and empty files are rejected here.
  if (!file || file->size < 1 || file->size > maxBytes) return false;
  out.resize(file->size);
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::read(file->fd.Get(), out.data() + done, out.size() - done);
    // A read error, or a read of 0 bytes before the buffer is full (the file shrank), clears out
    // so the caller never gets a partial file. EINTR retries the read.
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      out.clear();
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::vector<std::filesystem::path> ChooseDumps(const std::vector<std::filesystem::path>& dumps) {
  // With five dumps n0..n4 (newest first) the result is n0, n2, n3, n4: one plus three, which is
  // the four of kMaxDumpParts.
  if (dumps.size() <= kMaxDumpParts) return dumps;
  std::vector<std::filesystem::path> chosen{dumps.front()};
  chosen.insert(chosen.end(), dumps.end() - 3, dumps.end());
  return chosen;
}

std::vector<FormPart> BuildReportParts(const ReportContent& content) {
  std::vector<FormPart> parts;
  parts.push_back(TextPart("product", GetReportProductName()));
  parts.push_back(TextPart("sku", GetExeBaseName()));
  parts.push_back(TextPart("version", GetAppVersion()));
  parts.push_back(TextPart("os", platform::WideToUtf8(GetOsDescription())));
  parts.push_back(TextPart("note", platform::WideToUtf8(content.note)));
  parts.push_back(TextPart("email", platform::WideToUtf8(content.email)));
  // Counts every listed dump, including those later skipped and those not sent at all when
  // diagnostics are off.
  parts.push_back(TextPart("dumps_found", std::to_string(content.dumps.size())));
  if (!content.includeDiagnostics) return parts;
  std::vector<std::uint8_t> bytes;
  // The log has its own limit; when it is missing, empty or too large, the report simply has no
  // log part.
  if (ReadWholeFile(content.logFile, bytes, kMaxLogBytes)) {
    parts.push_back(FilePart("log", kLogPartFile, "text/plain", std::move(bytes)));
  }
  // total sums the dumps read so far. The break below ends the whole loop: with 30 MiB then 15
  // MiB, the sum 45 MiB is over 40, so only the first dump is sent, even if a later one would
  // still fit.
  std::uint64_t total = 0;
  std::size_t added = 0;
  for (const std::filesystem::path& dump : ChooseDumps(content.dumps)) {
    if (added == kMaxDumpParts) break;
    // An unreadable or oversized dump is skipped without counting toward added or total.
    if (!ReadWholeFile(dump, bytes, kMaxDumpBytes)) continue;
    total += bytes.size();
    if (total > kMaxDumpBytes) break;
    ++added;
    // Sent dumps are named dump, dump2, dump3 and dump4 in sending order.
    const std::string name = added == 1 ? "dump" : "dump" + std::to_string(added);
    // bytes can be moved out because ReadWholeFile clears it before the next read.
    parts.push_back(FilePart(name, dump.filename().string(), "application/octet-stream",
                             std::move(bytes)));
  }
  return parts;
}

bool HttpPostMultipart(const std::string& url, const std::vector<FormPart>& parts,
                       std::string& error, const std::string& userAgent,
                       const std::atomic<bool>* cancel) {
  error.clear();
  platform::HttpRequest request;
  request.url = url;
  request.userAgent = userAgent;
  // The boundary in this header must be the same one used to build the body, or the server cannot
  // split the parts.
  request.headers = {std::string("Content-Type: multipart/form-data; boundary=") + kReportBoundary};
  request.body = BuildMultipartBody(parts, kReportBoundary);
  request.postBody = true;
  request.connectTimeout = std::chrono::seconds(15);
  request.totalTimeout = std::chrono::seconds(120);
  // Statuses from 400 up count as failures, so 200 to 399 are success.
  request.firstFailingStatus = 400;
  request.cancel = cancel;
  const platform::HttpResponse response = platform::PerformHttpRequest(request);
  error = response.error;
  return response.ok();
}

bool SendBugReportNote(const std::wstring& note, const std::string& url) {
  // Without diagnostics only text parts are sent; dumps stay empty, so dumps_found is "0", and the
  // e-mail is empty.
  ReportContent content;
  content.includeDiagnostics = false;
  content.note = note;
  std::string error;
  return SendBugReport(content, error, url);
}

bool SendBugReport(const ReportContent& content, std::string& error, const std::string& url,
                   const std::atomic<bool>* cancel) {
  const std::string agent = "Kestrelvan " + GetExeBaseName() + "/" + GetAppVersion();
  return HttpPostMultipart(url, BuildReportParts(content), error, agent, cancel);
}

std::wstring GetOsDescription() {
  struct utsname system {};
  std::string build = "unknown";
  std::string machine = "unknown";
  // When uname fails, build and machine stay "unknown".
  if (::uname(&system) == 0) {
    build = system.release;
    machine = system.machine;
  }
  return platform::Utf8ToWide(OsReleaseName() + " build " + build + " (" + machine + ")");
}

std::wstring AnonymizeUserPath(const std::wstring& path, const std::wstring& homeFolder) {
  if (path.empty()) return {};
  std::wstring home = homeFolder;
  while (home.size() > 1 && home.back() == L'/') home.pop_back();
  // The home folder must match whole path components: with home /home/u, /home/u/x gives %USER%/x
  // and /home/u gives %USER%, but /home/uv does not match here.
  if (!home.empty() && home != L"/" && path.starts_with(home) &&
      (path.size() == home.size() || path[home.size()] == L'/')) {
    return L"%USER%" + path.substr(home.size());
  }
  constexpr std::wstring_view kHomes = L"/home/";
  // Otherwise any "/home/<name>" segment is replaced, along with everything before it:
  // /mnt/home/u/doc gives %USER%/doc, and /home/u with nothing after it gives %USER%.
  const std::size_t at = path.find(kHomes);
  if (at == std::wstring::npos) return path;
  const std::size_t next = path.find(L'/', at + kHomes.size());
  return L"%USER%" + (next == std::wstring::npos ? std::wstring() : path.substr(next));
}

}  // namespace report
