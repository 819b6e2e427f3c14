#include "mail/helpers/pdf_check.h"

#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <exception>
#include <fstream>
#include <string_view>

namespace {

constexpr std::string_view kEndMarker = "%%EOF";

// Whether the file's last bytes, white space aside, are the end marker; qpdf itself finds the
// last cross-reference table without it, so a file cut inside the marker would pass.
bool EndsWithEndMarker(const std::filesystem::path& pdf) {
  std::ifstream file(pdf, std::ios::binary | std::ios::ate);
  const std::streamoff size = file.tellg();
  if (!file || size <= 0) return false;
  const std::streamoff tail = std::min<std::streamoff>(size, 64);
  std::string bytes(static_cast<std::size_t>(tail), '\0');
  file.seekg(size - tail);
  if (!file.read(bytes.data(), tail)) return false;
  const std::size_t end = bytes.find_last_not_of(" \t\r\n\f");
  if (end == std::string::npos) return false;
  const std::string_view text = std::string_view(bytes).substr(0, end + 1);
  // Compiled as C++17 under clang (see mail/CMakeLists.txt): no ends_with.
  return text.size() >= kEndMarker.size() && text.substr(text.size() - kEndMarker.size()) == kEndMarker;
}

}  // namespace

bool IsWholePdf(const std::filesystem::path& pdf, std::string& why) {
  if (!EndsWithEndMarker(pdf)) {
    why = "it does not end with " + std::string(kEndMarker);
    return false;
  }
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    // A short file must fail here, not be rebuilt from the objects that reached the disk.
    document.setAttemptRecovery(false);
    document.processFile(pdf.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
    if (pages.empty()) {
      why = "it has no pages";
      return false;
    }
    Pl_Discard discard;
    for (QPDFPageObjectHelper& page : pages) {
      for (QPDFObjectHandle& contents : page.getPageContents()) {
        bool filtered = false;
        if (!contents.pipeStreamData(&discard, &filtered, 0, qpdf_dl_none, true)) {
          why = "a page's contents cannot be read";
          return false;
        }
      }
    }
    if (document.anyWarnings()) {
      why = document.getWarnings().front().what();
      return false;
    }
  } catch (const std::exception& failure) {
    why = failure.what();
    return false;
  }
  return true;
}
