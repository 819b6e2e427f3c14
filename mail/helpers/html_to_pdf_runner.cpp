#include "mail/helpers/html_to_pdf_runner.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "mail/helpers/command_quote.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/pdf_check.h"
#include "mail/helpers/pdf_joiner.h"
#include "mail/helpers/pdf_radical_text.h"
#include "mail/helpers/remote_references.h"
#include "mail/helpers/temp_sibling.h"
#include "mail/helpers/wide_layouts.h"
#include "mail/helpers/word_breaks.h"
#include "mail/helpers/wrapping_styles.h"
#include "platform/aside_file.h"
#include "platform/process_runner.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kKeptStderrBytes = 4096;
// Less room than this counts as a full file system.
constexpr unsigned long long kFullBelowBytes = 64 * 1024;
// Nothing is meant to listen on port 0: every proxied load fails at once. Host names are left
// to the proxy too: looked up here, a remote font or picture would wait on the name server
// (minutes where it does not answer).
constexpr const char* kRefusingProxy = "http://127.0.0.1:0";

std::size_t QuotedLength(const std::filesystem::path& path) {
  return QuoteCommandArg(platform::Utf8ToWide(path.string())).size();
}

// The length of the command as one line: tool, fixed options, inputs and output.
std::size_t CommandLength(const std::filesystem::path& tool, const std::vector<std::filesystem::path>& inputs,
                          const std::filesystem::path& output) {
  static const std::string kOptions =
      " --quiet --disable-javascript --disable-local-file-access"
      " --load-error-handling ignore --load-media-error-handling ignore";
  std::size_t length = QuotedLength(tool) + kOptions.size() + 1 + QuotedLength(output);
  for (const std::filesystem::path& input : inputs) length += 1 + QuotedLength(input);
  return length;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The converter reads a file as HTML only under an HTML name.
bool HasHtmlExtension(const std::filesystem::path& path) {
  const std::string extension = LowerAscii(path.extension().string());
  return extension == ".html" || extension == ".htm";
}

// The folder the converter runs in and may read: the input's.
std::filesystem::path InputFolder(const std::filesystem::path& input) {
  const std::filesystem::path folder = input.parent_path();
  return folder.empty() ? std::filesystem::current_path() : folder;
}

platform::ProcessRequest MakeRequest(const std::filesystem::path& tool, const std::filesystem::path& input,
                                     const std::filesystem::path& target) {
  platform::ProcessRequest request;
  request.program = tool;
  request.arguments = ConverterArguments(input, target);
  request.workingFolder = InputFolder(input);
  request.extraEnvironment = {{"QT_QPA_PLATFORM", "offscreen"}};
  request.standardOutput = platform::OutputHandling::kDiscard;
  request.errorCap = kKeptStderrBytes;
  return request;
}

std::filesystem::path WholePath(const std::filesystem::path& path) {
  std::error_code ignored;
  const std::filesystem::path whole = std::filesystem::absolute(path, ignored);
  return whole.empty() ? path : whole;
}

std::string ExitCodeText(const ProcessRunResult& result) {
  std::string text = "wkhtmltopdf exited with code " + std::to_string(result.exitCode) + ".";
  if (!result.stderrText.empty()) text += " Stderr: " + result.stderrText;
  if (result.stderrBytes > result.stderrText.size()) {
    text += " (+" + std::to_string(result.stderrBytes - result.stderrText.size()) + " bytes suppressed)";
  }
  return text;
}

std::string TextLayerNote(const std::filesystem::path& pdf, const std::string& cause) {
  return "The text layer of " + pdf.string() + " keeps its radicals: " + cause;
}

// Whether the file system of the folder has no room left (for this user) for another file
// or another block: the likeliest reason why a converter that ran well left a short file.
bool FileSystemIsFull(const std::filesystem::path& folder) {
  struct statvfs room{};
  if (::statvfs(folder.c_str(), &room) != 0) return false;
  const bool privileged = ::geteuid() == 0;
  const auto blocks = privileged ? room.f_bfree : room.f_bavail;
  const auto files = privileged ? room.f_ffree : room.f_favail;
  return blocks * room.f_frsize < kFullBelowBytes || (room.f_files != 0 && files == 0);
}

// Decides from the written file whether the run made a PDF: a whole one counts whatever the
// exit code (the converter reports pages it could not load that way); any other does not.
bool JudgeOutput(const std::filesystem::path& written, const std::filesystem::path& output,
                 ProcessRunResult& result, std::string& error) {
  std::string why;
  if (IsWholePdf(written, why)) {
    result.exitCode = 0;
    return true;
  }
  if (FileSystemIsFull(written.parent_path())) {
    result.writeError = std::make_error_code(std::errc::no_space_on_device);
    error = CannotWriteText(output, result.writeError);
    return false;
  }
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(written, sizeError);
  if (result.exitCode != 0) {
    error = ExitCodeText(result);
  } else if (sizeError || size == 0) {
    error = "PDF output was not created. wkhtmltopdf wrote nothing to " + output.string() + ".";
  } else {
    error = "wkhtmltopdf wrote an incomplete PDF for " + output.string() + ": " + why + ".";
  }
  return false;
}

// The rewrites of the page that the converter reads after its remote references are gone, in
// order; each false when it changes nothing.
using PageRewrite = bool (*)(std::string_view, std::string&);
constexpr PageRewrite kPageRewrites[] = {FitWideLayout, AllowWrapping, BreakLongWords};

// Writes the page as the converter is to read it into `copy`, when the input does not serve:
// beside the input under an HTML name, without remote references, fitted to the page's
// width, with its text let wrap and break opportunities in its long words. `copy` stays
// empty when the input serves, or when a copy that only fits, wraps or breaks words cannot be
// written (the converter then reads the input as it is). False, with the error, when the
// input holds remote references and no copy of it can be written.
bool PageForConverter(const std::filesystem::path& input, std::filesystem::path& copy, std::string& error) {
  std::string page;
  if (!ReadFileBytes(input, page)) return true;
  std::string offline;
  const bool hadRemote = RemoveRemoteReferences(page, offline);
  if (hadRemote) page = std::move(offline);
  bool rewritten = hadRemote;
  for (const PageRewrite rewrite : kPageRewrites) {
    std::string changed;
    if (!rewrite(page, changed)) continue;
    page = std::move(changed);
    rewritten = true;
  }
  if (!rewritten && HasHtmlExtension(input)) return true;
  std::error_code written;
  copy = MakeTempSibling(input, ".html", &written);
  const std::filesystem::path refused = copy.empty() ? input.parent_path() : copy;
  if (!copy.empty() && !(written = platform::WriteFileAside(copy, page))) return true;
  if (!copy.empty()) RemoveQuietly(copy);
  copy.clear();
  if (hadRemote) error = "Cannot write the page for wkhtmltopdf. " + CannotWriteText(refused, written);
  return !hadRemote;
}

// One converter run of one input into target, within the time left.
bool ConvertOne(const std::filesystem::path& tool, const std::filesystem::path& input,
                const std::filesystem::path& target, const std::filesystem::path& output,
                std::chrono::milliseconds* timeLeft, ProcessRunResult& result, std::string& error) {
  std::filesystem::path inputCopy;
  if (!PageForConverter(input, inputCopy, error)) return false;
  platform::ProcessRequest request = MakeRequest(tool, inputCopy.empty() ? input : inputCopy, target);
  if (timeLeft != nullptr) request.timeout = std::max(*timeLeft, std::chrono::milliseconds(1));
  const platform::ProcessResult run = platform::RunProcess(request);
  if (!inputCopy.empty()) RemoveQuietly(inputCopy);

  result.elapsedMilliseconds += static_cast<std::uint32_t>(run.elapsedMilliseconds);
  if (timeLeft != nullptr) *timeLeft -= std::chrono::milliseconds(run.elapsedMilliseconds);
  result.stderrText = run.error.text;
  result.stderrBytes = run.error.totalBytes;
  result.timedOut = run.timedOut;
  if (!run.Started()) {
    error = "CreateProcess failed for wkhtmltopdf.";
    return false;
  }
  if (run.timedOut) {
    result.exitCode = 1;
    return false;
  }
  result.exitCode = run.state == platform::ProcessState::kExited ? static_cast<std::uint32_t>(run.exitCode)
                                                                 : 128u + static_cast<std::uint32_t>(run.signal);
  return JudgeOutput(target, output, result, error);
}

bool CheckInputs(const std::filesystem::path& tool, const std::vector<std::filesystem::path>& inputs,
                 const std::filesystem::path& output, std::string& error) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(tool, ignored)) {
    error = "wkhtmltopdf.exe not found.";
    return false;
  }
  if (inputs.empty()) {
    error = "No HTML input for wkhtmltopdf.";
    return false;
  }
  for (const std::filesystem::path& input : inputs) {
    if (!std::filesystem::is_regular_file(input, ignored)) {
      error = "HTML input not found.";
      return false;
    }
  }
  if (CommandLength(tool, inputs, output) >= kMaxCommandLineChars) {
    error = "wkhtmltopdf command line too long (too many chunks).";
    return false;
  }
  return true;
}

// RunWkhtmltopdfMulti; with `staged`, one input's whole PDF is left there instead of renamed.
bool RunConverter(const std::filesystem::path& givenTool, const std::vector<std::filesystem::path>& givenInputs,
                  const std::filesystem::path& givenOutput, unsigned timeoutSeconds, ProcessRunResult& result,
                  std::string& error, std::filesystem::path* staged) {
  result = ProcessRunResult{};
  // The converter runs in the input's folder: every path it gets is made whole first.
  const std::filesystem::path tool = WholePath(givenTool);
  std::vector<std::filesystem::path> inputs;
  for (const std::filesystem::path& input : givenInputs) inputs.push_back(WholePath(input));
  const std::filesystem::path output = WholePath(givenOutput);
  if (!CheckInputs(tool, inputs, output, error)) return false;

  std::chrono::milliseconds timeLeft = std::chrono::seconds(timeoutSeconds);
  std::chrono::milliseconds* deadline = timeoutSeconds != 0 ? &timeLeft : nullptr;
  std::vector<std::filesystem::path> parts;
  bool converted = true;
  for (const std::filesystem::path& input : inputs) {
    std::error_code created;
    const std::filesystem::path part = FreeTempSibling(output, ".pdf", &created);
    if (part.empty()) {
      error = "PDF output was not created. " + CannotWriteText(output, created);
      converted = false;
      break;
    }
    parts.push_back(part);
    if (!ConvertOne(tool, input, part, output, deadline, result, error)) {
      converted = false;
      break;
    }
    std::string textLayerError;
    if (!UnifyRadicalsForPage(input, part, textLayerError)) {
      result.textLayerNote = TextLayerNote(output, textLayerError);
    }
  }
  if (result.timedOut) {
    error = "wkhtmltopdf timed out after " + std::to_string(result.elapsedMilliseconds / 1000) + " s on " +
            std::to_string(inputs.size()) + " document(s).";
  }
  if (converted) {
    if (staged != nullptr && parts.size() == 1) {
      *staged = parts.front();
      parts.clear();
    } else if (parts.size() == 1) {
      result.writeError = RenameOverTarget(parts.front(), output);
      converted = !result.writeError;
      if (!converted) error = CannotWriteText(output, result.writeError);
    } else {
      std::uint32_t joinMilliseconds = 0;
      converted = MergePdfParts(parts, output, joinMilliseconds, error, &result.writeError);
    }
  }
  for (const std::filesystem::path& part : parts) RemoveQuietly(part);
  if (!converted) NoteKeptTarget(output, error);
  return converted;
}

}  // namespace

std::vector<std::string> ConverterArguments(const std::filesystem::path& input, const std::filesystem::path& target) {
  // With scripts off there is nothing to wait for after the load: the default delay of
  // 200 ms would be most of a short page's run.
  return {"--quiet",
          "--disable-javascript",
          "--javascript-delay",
          "0",
          "--disable-local-file-access",
          "--allow",
          InputFolder(input).string(),
          "--proxy",
          kRefusingProxy,
          "--proxy-hostname-lookup",
          "--load-error-handling",
          "ignore",
          "--load-media-error-handling",
          "ignore",
          input.string(),
          target.string()};
}

bool RunWkhtmltopdfMulti(const std::filesystem::path& tool, const std::vector<std::filesystem::path>& inputs,
                         const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                         std::string& error) {
  return RunConverter(tool, inputs, output, timeoutSeconds, result, error, nullptr);
}

bool RunWkhtmltopdf(const std::filesystem::path& tool, const std::filesystem::path& input,
                    const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                    std::string& error) {
  return RunWkhtmltopdfMulti(tool, {input}, output, timeoutSeconds, result, error);
}

bool RunWkhtmltopdfStaged(const std::filesystem::path& tool, const std::filesystem::path& input,
                          const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                          std::string& error, std::filesystem::path& staged) {
  staged.clear();
  return RunConverter(tool, {input}, output, timeoutSeconds, result, error, &staged);
}

std::string TextLayerNoteFor(const std::string& note, const std::filesystem::path& written,
                             const std::filesystem::path& output) {
  const std::string prefix = TextLayerNote(WholePath(written), "");
  if (note.rfind(prefix, 0) != 0) return note;
  return TextLayerNote(output, note.substr(prefix.size()));
}
