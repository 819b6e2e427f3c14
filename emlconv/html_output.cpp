/*
 * Delivers a rendered HTML page as the requested output. For HTML, a rendered page with a
 * non-empty "assets" folder beside it has those files copied into "<output stem>_files" next to
 * the output, and its "assets/" links are rewritten to point there. Any other page is copied
 * alone. Text output goes through HtmlFileToTextFile. Every other format is handed as PDF to the
 * offline converter, which needs a tool path.
 */
#include "emlconv/html_output.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "emlconv/byte_text.h"
#include "emlconv/converter_fault_text.h"
#include "emlconv/offline_pdf.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/folder_helpers.h"
#include "mail/helpers/html_text.h"
#include "platform/aside_file.h"
#include "platform/output_folder.h"

namespace quillfen {
namespace {

constexpr unsigned kPageTimeoutSeconds = 120;

// The page with "assets/" in front of each asset's name replaced by folder, in one pass.
std::string RelinkAssets(std::string_view page, const std::unordered_set<std::string>& names,
                         const std::string& folder) {
  // Only the distinct name lengths are tried at each "assets/", so each try is one hash look-up of
  // that many bytes.
  std::set<std::size_t> nameLengths;
  for (const std::string& name : names) nameLengths.insert(name.size());
  constexpr std::string_view kAssets = "assets/";
  std::string relinked;
  relinked.reserve(page.size());
  std::size_t done = 0;
  for (std::size_t at = page.find(kAssets); at != std::string_view::npos; at = page.find(kAssets, at + 1)) {
    const std::string_view rest = page.substr(at + kAssets.size());
    const bool linksAnAsset = std::any_of(nameLengths.begin(), nameLengths.end(), [&](std::size_t length) {
      return length <= rest.size() && names.count(std::string(rest.substr(0, length))) != 0;
    });
    // An occurrence not followed by a saved name stays as written: with names {"asset_1.png"} and
    // folder "report_files/", "assets/asset_1.png" becomes "report_files/asset_1.png" while
    // "assets/site.css" is untouched.
    if (!linksAnAsset) continue;
    relinked.append(page.substr(done, at - done));
    relinked.append(folder);
    done = at + kAssets.size();
  }
  relinked.append(page.substr(done));
  return relinked;
}

// Copies the page's assets into the folder and links the page to them; the file refused and
// why on failure.
std::error_code CopyAssets(const std::filesystem::path& assets, const std::filesystem::path& target,
                           const std::string& ownFolder, const std::string& page,
                           const std::filesystem::path& outputPath, std::filesystem::path& failedFile) {
  std::error_code ignored;
  platform::RemoveStaleAsideFiles(target);
  std::unordered_set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(assets, ignored)) {
    if (!entry.is_regular_file(ignored)) continue;
    const std::string name = entry.path().filename().string();
    // Set before each copy, so a failure names the file that could not be written.
    failedFile = target / name;
    if (const std::error_code copied = CopyFileAside(entry.path(), failedFile)) return copied;
    names.insert(name);
  }
  // The page is written last, after every asset it now links has been copied.
  failedFile = outputPath;
  return platform::WriteFileAside(outputPath, RelinkAssets(page, names, ownFolder + "/"));
}

// Copies the page; a rendered page's saved assets go to a folder of the output's own, which
// is removed again when this run made it and the page could not be written whole. Empty, or
// why it failed: the file or folder refused and the cause; an unreadable page gives "".
std::optional<std::string> CopyPageWithAssets(const std::filesystem::path& htmlPath,
                                              const std::filesystem::path& outputPath, PageSource source) {
  const std::filesystem::path assets = htmlPath.parent_path() / "assets";
  std::error_code ignored;
  // A user's file, or a page without saved assets, needs no folder and is copied as it is.
  if (source != PageSource::kRenderedPage || !std::filesystem::is_directory(assets, ignored) ||
      std::filesystem::is_empty(assets, ignored)) {
    const std::error_code copied = CopyFileAside(htmlPath, outputPath);
    if (!copied) return std::nullopt;
    return CannotWriteText(outputPath, copied);
  }
  std::string page;
  // An unreadable page returns "", so the caller reports the failure without a cause.
  if (!ReadFileBytes(htmlPath, page)) return std::string();
  // "report.html" gives the folder "report_files", which is also the prefix written into the
  // page's links.
  const std::string ownFolder = outputPath.stem().string() + "_files";
  const std::filesystem::path target = outputPath.parent_path() / ownFolder;
  // Checked before MakeFolder so that a failure deletes only a folder this call created; a folder
  // that already existed is left in place.
  const bool madeHere = !std::filesystem::exists(target, ignored);
  if (const platform::FolderFault fault = platform::MakeFolder(target)) return platform::FolderFaultText(fault);
  std::filesystem::path failedFile;
  const std::error_code copied = CopyAssets(assets, target, ownFolder, page, outputPath, failedFile);
  if (!copied) return std::nullopt;
  if (madeHere) DeleteDirectoryTree(target);
  return CannotWriteText(failedFile, copied);
}

}  // namespace

bool ConvertHtmlToOutput(const std::filesystem::path& htmlPath, const std::filesystem::path& outputPath,
                         const EmlConvertOptions& options, const std::filesystem::path& toolPath,
                         std::string& error, PageSource source, PageRunner* pages) {
  if (options.format == static_cast<std::uint32_t>(EmlOutputFormat::Html)) {
    const std::optional<std::string> failure = CopyPageWithAssets(htmlPath, outputPath, source);
    if (!failure) return true;
    std::error_code ignored;
    // A missing input is reported as such rather than as a write failure.
    if (!std::filesystem::is_regular_file(htmlPath, ignored)) {
      error = "HTML input not found.";
    } else {
      error = "Cannot write HTML output.";
      if (!failure->empty()) error += " " + *failure;
    }
    return false;
  }
  if (options.format == static_cast<std::uint32_t>(EmlOutputFormat::Text)) {
    return HtmlFileToTextFile(htmlPath, outputPath, error);
  }
  // PDF is the remaining case, and it needs the converter's path.
  if (toolPath.empty()) {
    error = NoConverterError(outputPath);
    return false;
  }
  ProcessRunResult result;
  return RunOfflineWkhtmltopdf(toolPath, htmlPath, outputPath, kPageTimeoutSeconds, result, error, {}, pages);
}

}  // namespace quillfen
