#include "mail/helpers/html_to_pdf_runner.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <system_error>

#include "mail/helpers/command_quote.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/page_runner.h"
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
// The wait for a page without a time-out of its own.
constexpr std::chrono::milliseconds kUnlimitedPage = std::chrono::hours(24 * 365);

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

// The options of every run, before the page's own.
std::vector<std::string> FixedOptions() {
  // With scripts off there is nothing to wait for after the load: the default delay of
  // 200 ms would be most of a short page's run.
  return {"--disable-javascript",
          "--javascript-delay",
          "0",
          "--disable-local-file-access",
          "--proxy",
          kRefusingProxy,
          "--proxy-hostname-lookup",
          "--load-error-handling",
          "ignore",
          "--load-media-error-handling",
          "ignore"};
}

// The options of one page: local files readable only in input's folder, then input and target.
std::vector<std::string> PageArguments(const std::filesystem::path& input, const std::filesystem::path& target) {
  return {"--allow", InputFolder(input).string(), input.string(), target.string()};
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
    result.fault = ConverterFault::kExited;
    error = ExitCodeText(result);
  } else if (sizeError || size == 0) {
    result.fault = ConverterFault::kWroteNothing;
    error = "PDF output was not created. wkhtmltopdf wrote nothing to " + output.string() + ".";
  } else {
    result.fault = ConverterFault::kIncomplete;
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

// Records how the converter ended: killed at the deadline counts as code 1, a signal as 128 + it.
void NoteEnd(bool timedOut, platform::ProcessState state, int exitCode, int signal, ProcessRunResult& result) {
  result.timedOut = timedOut;
  if (timedOut) {
    result.exitCode = 1;
  } else {
    result.exitCode = state == platform::ProcessState::kExited ? static_cast<std::uint32_t>(exitCode)
                                                              : 128u + static_cast<std::uint32_t>(signal);
  }
}

void NoteStream(const platform::CapturedStream& stream, std::uint64_t milliseconds, ProcessRunResult& result) {
  result.elapsedMilliseconds += static_cast<std::uint32_t>(milliseconds);
  result.stderrText = stream.text;
  result.stderrBytes = stream.totalBytes;
}

// One converter run of its own for the page into target, within the limit.
bool ConvertInOwnProcess(const std::filesystem::path& tool, const std::filesystem::path& page,
                         const std::filesystem::path& target, const std::filesystem::path& output,
                         std::optional<std::chrono::milliseconds> limit, ProcessRunResult& result, std::string& error) {
  platform::ProcessRequest request = MakeRequest(tool, page, target);
  request.timeout = limit;
  const platform::ProcessResult run = platform::RunProcess(request);
  NoteStream(run.error, run.elapsedMilliseconds, result);
  if (!run.Started()) {
    result.fault = ConverterFault::kNotStarted;
    error = "CreateProcess failed for wkhtmltopdf.";
    return false;
  }
  NoteEnd(run.timedOut, run.state, run.exitCode, run.signal, result);
  return !run.timedOut && JudgeOutput(target, output, result, error);
}

// The page into target by the worker's long-lived converter. A page that the converter
// did not finish (it hung or ended) and that left no whole PDF is tried once more, in a
// fresh converter with the same time.
bool ConvertInRunner(PageRunner& pages, const std::string& line, const std::filesystem::path& target,
                     const std::filesystem::path& output, std::optional<std::chrono::milliseconds> limit,
                     ProcessRunResult& result, std::string& error) {
  for (int attempt = 0;; ++attempt) {
    const PageRun run = pages.Run(line, limit.value_or(kUnlimitedPage));
    NoteStream(run.error, run.elapsedMilliseconds, result);
    if (run.end == PageRun::End::kNotStarted) {
      result.fault = ConverterFault::kNotStarted;
      error = "CreateProcess failed for wkhtmltopdf.";
      return false;
    }
    const bool timedOut = run.end == PageRun::End::kTimedOut;
    if (run.end == PageRun::End::kAnswered) {
      NoteEnd(false, platform::ProcessState::kExited, 0, 0, result);
    } else {
      NoteEnd(timedOut, run.state, run.exitCode, run.signal, result);
    }
    if (!timedOut && JudgeOutput(target, output, result, error)) return true;
    if (run.end == PageRun::End::kAnswered || attempt == 1 || result.writeError) return false;
    RemoveQuietly(target);
    error.clear();
    result.fault = ConverterFault::kNone;
  }
}

// One input into target, within the time left: by the worker's converter when there is one
// and the page's arguments fit on its line, else by a converter of its own.
bool ConvertOne(const std::filesystem::path& tool, PageRunner* pages, const std::filesystem::path& input,
                const std::filesystem::path& target, const std::filesystem::path& output,
                std::chrono::milliseconds* timeLeft, ProcessRunResult& result, std::string& error) {
  std::filesystem::path inputCopy;
  if (!PageForConverter(input, inputCopy, error)) return false;
  const std::filesystem::path page = inputCopy.empty() ? input : inputCopy;
  std::optional<std::chrono::milliseconds> limit;
  if (timeLeft != nullptr) limit = std::max(*timeLeft, std::chrono::milliseconds(1));
  const std::uint32_t elapsedBefore = result.elapsedMilliseconds;
  const std::optional<std::string> line =
      pages != nullptr ? PageRunner::ArgumentLine(PageArguments(page, target)) : std::nullopt;
  const bool converted = line ? ConvertInRunner(*pages, *line, target, output, limit, result, error)
                              : ConvertInOwnProcess(tool, page, target, output, limit, result, error);
  if (!inputCopy.empty()) RemoveQuietly(inputCopy);
  if (timeLeft != nullptr) *timeLeft -= std::chrono::milliseconds(result.elapsedMilliseconds - elapsedBefore);
  return converted;
}

bool CheckInputs(const std::filesystem::path& tool, const std::vector<std::filesystem::path>& inputs,
                 const std::filesystem::path& output, std::string& error, ConverterFault& fault) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(tool, ignored)) {
    fault = ConverterFault::kNotFound;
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
    fault = ConverterFault::kCommandTooLong;
    error = "wkhtmltopdf command line too long (too many chunks).";
    return false;
  }
  return true;
}

// RunWkhtmltopdfMulti; with `staged`, one input's whole PDF is left there instead of renamed.
bool RunConverter(const std::filesystem::path& givenTool, const std::vector<std::filesystem::path>& givenInputs,
                  const std::filesystem::path& givenOutput, unsigned timeoutSeconds, ProcessRunResult& result,
                  std::string& error, std::filesystem::path* staged, PageRunner* pages) {
  result = ProcessRunResult{};
  // The converter runs in the input's folder: every path it gets is made whole first.
  const std::filesystem::path tool = WholePath(givenTool);
  std::vector<std::filesystem::path> inputs;
  for (const std::filesystem::path& input : givenInputs) inputs.push_back(WholePath(input));
  const std::filesystem::path output = WholePath(givenOutput);
  if (!CheckInputs(tool, inputs, output, error, result.fault)) return false;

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
    if (!ConvertOne(tool, pages, input, part, output, deadline, result, error)) {
      converted = false;
      break;
    }
    std::string textLayerError;
    if (!UnifyRadicalsForPage(input, part, textLayerError)) {
      result.textLayerNote = TextLayerNote(output, textLayerError);
    }
  }
  if (result.timedOut) {
    result.fault = ConverterFault::kTimedOut;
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
  std::vector<std::string> arguments = FixedOptions();
  arguments.insert(arguments.begin(), "--quiet");
  for (std::string& argument : PageArguments(input, target)) arguments.push_back(std::move(argument));
  return arguments;
}

platform::ProcessRequest LongLivedConverter(const std::filesystem::path& tool) {
  platform::ProcessRequest request;
  request.program = WholePath(tool);
  request.arguments = FixedOptions();
  // Not quiet: the converter answers each page with its progress lines.
  request.arguments.insert(request.arguments.begin(), "--read-args-from-stdin");
  request.workingFolder = "/";
  request.extraEnvironment = {{"QT_QPA_PLATFORM", "offscreen"}};
  request.errorCap = kKeptStderrBytes;
  return request;
}

bool RunWkhtmltopdfMulti(const std::filesystem::path& tool, const std::vector<std::filesystem::path>& inputs,
                         const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                         std::string& error, PageRunner* pages) {
  return RunConverter(tool, inputs, output, timeoutSeconds, result, error, nullptr, pages);
}

bool RunWkhtmltopdf(const std::filesystem::path& tool, const std::filesystem::path& input,
                    const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                    std::string& error, PageRunner* pages) {
  return RunWkhtmltopdfMulti(tool, {input}, output, timeoutSeconds, result, error, pages);
}

bool RunWkhtmltopdfStaged(const std::filesystem::path& tool, const std::filesystem::path& input,
                          const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                          std::string& error, std::filesystem::path& staged, PageRunner* pages) {
  staged.clear();
  return RunConverter(tool, {input}, output, timeoutSeconds, result, error, &staged, pages);
}

std::string TextLayerNoteFor(const std::string& note, const std::filesystem::path& written,
                             const std::filesystem::path& output) {
  const std::string prefix = TextLayerNote(WholePath(written), "");
  if (note.rfind(prefix, 0) != 0) return note;
  return TextLayerNote(output, note.substr(prefix.size()));
}
