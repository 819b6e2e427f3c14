/*
 * Provides the wide-string entry points for converting messages and HTML pages, reading header
 * texts and rendering previews. Conversion entries first clear the calling thread's error, check
 * their arguments and make the output folder. Each message is then rendered to a page in a job
 * folder of its own, either by the MIME library or by the tolerant reader, and handed to
 * ConvertHtmlToOutput. A batch either goes through ConvertEmlBatchCombined or converts file by
 * file, sharing one long-lived PageRunner. Failures leave their text for GetEmlLastError.
 */
#include "emlconv/eml_convert.h"

#include <cwchar>
#include <set>
#include <string>

#include "emlconv/combined_batch.h"
#include "emlconv/eml_loading.h"
#include "emlconv/header_texts.h"
#include "emlconv/html_output.h"
#include "emlconv/job_folder.h"
#include "emlconv/tolerant_page.h"
#include "mail/helpers/html_to_pdf_runner.h"
#include "mail/helpers/page_runner.h"
#include "mail/helpers/temp_sibling.h"
#include "mail/helpers/wkhtmltopdf_lookup.h"
#include "platform/aside_file.h"
#include "platform/output_folder.h"
#include "platform/text.h"

namespace quillfen {
namespace {

// Each thread sees only its own calls' error. The pointer GetEmlLastError returns reads this
// thread's string.
thread_local std::string emlLastError;

std::filesystem::path PathFromWide(const wchar_t* text) {
  return std::filesystem::path(platform::WideToUtf8(text));
}

std::wstring WideFromPath(const std::filesystem::path& path) { return platform::Utf8ToWide(path.string()); }

std::filesystem::path ChooseTool(const wchar_t* toolPath) {
  // A non-empty tool path wins. A null or empty one falls back to the lookup.
  if (toolPath != nullptr && *toolPath != L'\0') return PathFromWide(toolPath);
  return FindWkhtmltopdf();
}

bool ValidOptions(const EmlConvertOptions* options) { return options != nullptr && IsKnownFormat(options->format); }

bool Fail(const std::string& error) {
  emlLastError = error;
  return false;
}

// Makes the output folder and its missing parents; true, with the run's error set, when it
// cannot be made (a file in its place or higher up included).
bool FailsToMakeFolder(const std::filesystem::path& folder) {
  // An output path without a folder, such as "out.pdf", means the current folder.
  const platform::FolderFault fault = platform::MakeFolder(folder.empty() ? "." : folder);
  if (!fault) return false;
  emlLastError = platform::FolderFaultText(fault);
  return true;
}

// The MIME library's page, or the tolerant reader's when the library cannot load the file.
bool RenderPage(const std::filesystem::path& eml, const std::filesystem::path& jobFolder,
                const EmlRenderOptions& options, EmlHtmlResult& result, std::string& error) {
  MimeMessage message;
  if (LoadEml(eml, message, error)) return RenderEmlPage(message, jobFolder, result, error, options);
  // After a failed library load, the tolerant reader's error is the only one reported.
  error.clear();
  return TolerantRenderPage(eml, jobFolder, result, error);
}

// One message into its output file, in a job folder of its own; a PDF by pages when given.
bool ConvertOne(const std::filesystem::path& eml, const std::filesystem::path& output,
                const EmlConvertOptions& options, const std::filesystem::path& tool, std::string& error,
                PageRunner* pages = nullptr) {
  platform::FolderFault fault;
  const std::filesystem::path jobFolder = MakeJobFolder(fault);
  if (fault) {
    error = platform::FolderFaultText(fault);
    return false;
  }
  JobFolderGuard guard(jobFolder);
  EmlHtmlResult page;
  // The output is converted only after the page has rendered. A single message needs no asset
  // prefix.
  return RenderPage(eml, jobFolder, MakeRenderOptions(options, ""), page, error) &&
         ConvertHtmlToOutput(page.indexPath, output, options, tool, error, PageSource::kRenderedPage, pages);
}

// Copies all of text and the terminator, or nothing when it does not fit.
bool CopyWhole(const std::wstring& text, wchar_t* buffer, int capacity) {
  // The terminator must fit too: 5 characters need a capacity of 6.
  if (text.size() + 1 > static_cast<std::size_t>(capacity)) return false;
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

void CopyCut(const std::wstring& text, wchar_t* buffer, int capacity) {
  // Capacity is at least 1 here, so capacity 1 yields an empty string.
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(capacity) - 1);
  std::wmemcpy(buffer, text.data(), length);
  buffer[length] = L'\0';
}

template <typename Formatter>
bool ReadHeaderText(const wchar_t* emlPath, wchar_t* buffer, int capacity, Formatter format) {
  if (emlPath == nullptr || buffer == nullptr || capacity < 1) return false;
  MimeMessage message;
  std::string error;
  std::wstring text;
  // On a load or format failure the buffer is left untouched.
  if (!LoadEml(PathFromWide(emlPath), message, error) || !format(message, text)) return false;
  CopyCut(text, buffer, capacity);
  return true;
}

}  // namespace

bool ConvertEmlFile(const wchar_t* emlPath, const wchar_t* outputPath, const EmlConvertOptions* options,
                    const wchar_t* toolPath) {
  emlLastError.clear();
  if (emlPath == nullptr || outputPath == nullptr || !ValidOptions(options)) return Fail("Invalid arguments.");
  const std::filesystem::path output = PathFromWide(outputPath);
  if (FailsToMakeFolder(output.parent_path())) return false;
  RemoveStaleSiblings(output);
  std::string error;
  if (!ConvertOne(PathFromWide(emlPath), output, *options, ChooseTool(toolPath), error)) return Fail(error);
  return true;
}

bool ConvertEmlFileAs(const wchar_t* emlPath, const wchar_t* outputPath, int format, const wchar_t* toolPath) {
  EmlConvertOptions options;
  // All other options keep their defaults.
  options.format = static_cast<std::uint32_t>(format);
  return ConvertEmlFile(emlPath, outputPath, &options, toolPath);
}

bool ConvertEmlBatch(const wchar_t* const* emlPaths, int count, const wchar_t* output,
                     const EmlConvertOptions* options, const wchar_t* toolPath) {
  emlLastError.clear();
  if (emlPaths == nullptr || count < 1 || output == nullptr) return Fail("Invalid batch arguments.");
  if (!ValidOptions(options)) return Fail("Invalid arguments.");
  const std::filesystem::path target = PathFromWide(output);  // the combined file, or the folder
  // In combined mode the target is a file, so its parent folder is made; otherwise the target is
  // the folder itself.
  if (FailsToMakeFolder(options->combine == 1 ? target.parent_path() : target)) return false;
  if (options->combine == 1) {
    std::vector<std::filesystem::path> paths;
    // Null entries become empty paths, which the combined path skips. Separate mode fails on them
    // instead.
    for (int i = 0; i < count; ++i) paths.push_back(emlPaths[i] != nullptr ? PathFromWide(emlPaths[i]) : "");
    return ConvertEmlBatchCombined(paths, target, *options, ChooseTool(toolPath), emlLastError);
  }
  const std::filesystem::path& folder = target;
  platform::RemoveStaleAsideFiles(folder);
  const std::filesystem::path tool = ChooseTool(toolPath);
  // The letters' pages go to one converter kept running for the batch.
  PageRunner pages(LongLivedConverter(tool));
  std::set<std::filesystem::path> written;  // inputs sharing a stem get "_2", "_3", ...
  for (int i = 0; i < count; ++i) {
    if (emlPaths[i] == nullptr) return Fail("Null path in batch.");
    const std::filesystem::path input = PathFromWide(emlPaths[i]);
    std::filesystem::path target = BuildOutputPath(folder, input, options->format);
    // A second "a.eml" from another folder finds the first target taken and tries number 2, then
    // 3, until it finds a free name.
    for (int number = 2; written.contains(target); ++number) {
      target = BuildOutputPath(folder, input, options->format, number);
    }
    written.insert(target);
    std::string error;
    if (!ConvertOne(input, target, *options, tool, error, &pages)) {
      // i counts the messages already converted: failing on the third of 5 reports "2 of 5". The
      // outputs written before the failure remain.
      return Fail(error + " " + std::to_string(i) + " of " + std::to_string(count) +
                  " messages converted; stopped at " + input.string() + ".");
    }
  }
  return true;
}

bool ConvertHtmlFile(const wchar_t* htmlPath, const wchar_t* outputPath, const EmlConvertOptions* options,
                     const wchar_t* toolPath) {
  emlLastError.clear();
  if (htmlPath == nullptr || outputPath == nullptr || !ValidOptions(options)) return Fail("Invalid arguments.");
  const std::filesystem::path page = PathFromWide(htmlPath);
  const std::filesystem::path output = PathFromWide(outputPath);
  if (FailsToMakeFolder(output.parent_path())) return false;
  // The page's offline copy for the converter is made beside it.
  RemoveStaleSiblings(page);
  RemoveStaleSiblings(output);
  std::string error;
  if (!ConvertHtmlToOutput(page, output, *options, ChooseTool(toolPath), error, PageSource::kUserFile)) {
    return Fail(error);
  }
  return true;
}

bool GetEmlSender(const wchar_t* emlPath, wchar_t* buffer, int capacity) {
  return ReadHeaderText(emlPath, buffer, capacity, FormatSenderWide);
}

bool GetEmlSubject(const wchar_t* emlPath, wchar_t* buffer, int capacity) {
  return ReadHeaderText(emlPath, buffer, capacity, FormatSubjectWide);
}

const char* GetEmlLastError() { return emlLastError.c_str(); }

bool RenderEmlPreview(const wchar_t* emlPath, wchar_t* pagePath, int pageCapacity, wchar_t* folder,
                      int folderCapacity) {
  // Any null pointer or a capacity below 1 fails before any work is done.
  if (emlPath == nullptr || pagePath == nullptr || folder == nullptr || pageCapacity <= 0 || folderCapacity <= 0) {
    return false;
  }
  platform::FolderFault fault;
  const std::filesystem::path jobFolder = MakeJobFolder(fault);
  if (fault) return false;
  JobFolderGuard guard(jobFolder);
  EmlHtmlResult page;
  std::string error;
  // The preview uses default render options and no asset prefix.
  if (!RenderPage(PathFromWide(emlPath), jobFolder, EmlRenderOptions{}, page, error)) return false;
  // Both paths must fit. When the folder does not fit, pagePath has already been written but the
  // call still fails.
  if (!CopyWhole(WideFromPath(page.indexPath), pagePath, pageCapacity) ||
      !CopyWhole(WideFromPath(page.jobFolder), folder, folderCapacity)) {
    return false;
  }
  // Releasing the guard keeps the job folder, so the page and its assets outlive this call.
  guard.Release();
  return true;
}

}  // namespace quillfen
