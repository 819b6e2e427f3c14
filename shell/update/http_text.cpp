/*
 * Fetches a short text over HTTP and turns the body into a trimmed wide string. HttpGetText builds
 * one request with fixed timeouts, a 64 KiB response cap and the caller's cancel flag, and repeats
 * it up to kAttempts times. The first successful body goes through TextFromBody, which splits it
 * into line-sized pieces, converts each piece from UTF-8 and trims the whole.
 */
#include "shell/update/http_text.h"

#include <algorithm>

#include "platform/http_client.h"
#include "platform/text.h"

namespace update_check {
namespace {

// A line longer than kPieceBytes becomes several pieces, each followed by its own line feed; e.g.
// a 20000-byte line gives pieces of 8190, 8190 and 3620 bytes, each then cut to kKeptBytes.
constexpr std::size_t kPieceBytes = 8190;
constexpr std::size_t kKeptBytes = 4096;
constexpr int kAttempts = 3;
constexpr std::string_view kBlanks = " \t\r\n\v\f";

}  // namespace

std::wstring TextFromBody(std::string_view body) {
  std::string text(body);
  // Carriage returns are removed first, so CRLF and LF bodies split into the same pieces.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  std::wstring result;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t lineEnd = text.find('\n', position);
    const std::size_t lineLength =
        lineEnd == std::string::npos ? text.size() - position : lineEnd + 1 - position;
    const std::size_t piece = std::min(lineLength, kPieceBytes);
    const std::string_view kept =
        platform::CutUtf8ToBytes(std::string_view(text).substr(position, piece), kKeptBytes);
    result += platform::Utf8ToWide(kept);
    result += L'\n';
    // Advances by the uncut piece length, so bytes dropped by the cut are skipped rather than read
    // again.
    position += piece;
  }
  const std::wstring blanks = platform::Utf8ToWide(kBlanks);
  return std::wstring(platform::TrimEnd(platform::TrimStart(result, blanks), blanks));
}

std::wstring HttpGetText(const std::string& url, const std::atomic<bool>* cancel,
                         std::string* lastError) {
  platform::HttpRequest request;
  request.url = url;
  request.userAgent = "Tamblet";
  request.connectTimeout = std::chrono::seconds(10);
  request.totalTimeout = std::chrono::seconds(20);
  request.maxResponseBytes = 64 * 1024;
  request.cancel = cancel;
  std::string error;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    // Checked before each attempt, so a cancel set between attempts skips the rest; the same flag
    // is also handed to the request itself.
    if (cancel != nullptr && cancel->load()) break;
    const platform::HttpResponse response = platform::PerformHttpRequest(request);
    if (response.ok()) {
      error.clear();
      if (lastError != nullptr) lastError->clear();
      return TextFromBody(response.body);
    }
    error = response.error;
  }
  if (lastError != nullptr) *lastError = error;
  return {};
}

}  // namespace update_check
