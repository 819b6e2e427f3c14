#include "mail/helpers/html_to_pdf_runner.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "mail/helpers/command_quote.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/pdf_joiner.h"
#include "mail/helpers/temp_sibling.h"
#include "platform/process_runner.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kKeptStderrBytes = 4096;
// Smaller PDFs are accepted only with exit code 0.
constexpr std::uintmax_t kUsablePdfBytes = 513;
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

platform::ProcessRequest MakeRequest(const std::filesystem::path& tool, const std::filesystem::path& input,
                                     const std::filesystem::path& target) {
  std::filesystem::path folder = input.parent_path();
  if (folder.empty()) folder = std::filesystem::current_path();
  platform::ProcessRequest request;
  request.program = tool;
  request.arguments = {"--quiet",
                       "--disable-javascript",
                       "--disable-local-file-access",
                       "--allow",
                       folder.string(),
                       "--proxy",
                       kRefusingProxy,
                       "--proxy-hostname-lookup",
                       "--load-error-handling",
                       "ignore",
                       "--load-media-error-handling",
                       "ignore",
                       input.string(),
                       target.string()};
  request.workingFolder = folder;
  request.extraEnvironment = {{"QT_QPA_PLATFORM", "offscreen"}};
  request.standardOutput = platform::OutputHandling::kDiscard;
  request.errorCap = kKeptStderrBytes;
  return request;
}

std::string ExitCodeText(const ProcessRunResult& result) {
  std::string text = "wkhtmltopdf exited with code " + std::to_string(result.exitCode) + ".";
  if (!result.stderrText.empty()) text += " Stderr: " + result.stderrText;
  if (result.stderrBytes > result.stderrText.size()) {
    text += " (+" + std::to_string(result.stderrBytes - result.stderrText.size()) + " bytes suppressed)";
  }
  return text;
}

// Decides from the written file, more than from the exit code, whether the run succeeded.
bool JudgeOutput(const std::filesystem::path& written, ProcessRunResult& result, std::string& error) {
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(written, sizeError);
  if (!sizeError && size >= kUsablePdfBytes) {
    result.exitCode = 0;
    return true;
  }
  if (result.exitCode != 0) {
    error = ExitCodeText(result);
    return false;
  }
  if (sizeError || size == 0) {
    error = "PDF output was not created.";
    return false;
  }
  return true;
}

// One converter run of one input into target, within the time left.
bool ConvertOne(const std::filesystem::path& tool, const std::filesystem::path& input,
                const std::filesystem::path& target, std::chrono::milliseconds* timeLeft, ProcessRunResult& result,
                std::string& error) {
  std::filesystem::path htmlInput = input;
  std::filesystem::path inputCopy;
  if (!HasHtmlExtension(input)) {
    inputCopy = MakeTempSibling(input, ".html");
    if (!inputCopy.empty() && CopyFileReplace(input, inputCopy)) htmlInput = inputCopy;
  }
  platform::ProcessRequest request = MakeRequest(tool, htmlInput, target);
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
  return JudgeOutput(target, result, error);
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

}  // namespace

bool RunWkhtmltopdfMulti(const std::filesystem::path& tool, const std::vector<std::filesystem::path>& inputs,
                         const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                         std::string& error) {
  result = ProcessRunResult{};
  if (!CheckInputs(tool, inputs, output, error)) return false;

  std::chrono::milliseconds timeLeft = std::chrono::seconds(timeoutSeconds);
  std::chrono::milliseconds* deadline = timeoutSeconds != 0 ? &timeLeft : nullptr;
  std::vector<std::filesystem::path> parts;
  bool converted = true;
  for (const std::filesystem::path& input : inputs) {
    const std::filesystem::path part = MakeTempSibling(output, ".pdf");
    if (part.empty()) {
      error = "PDF output was not created.";
      converted = false;
      break;
    }
    parts.push_back(part);
    if (!ConvertOne(tool, input, part, deadline, result, error)) {
      converted = false;
      break;
    }
  }
  if (result.timedOut) {
    error = "wkhtmltopdf timed out after " + std::to_string(result.elapsedMilliseconds / 1000) + " s on " +
            std::to_string(inputs.size()) + " document(s).";
  }
  if (converted) {
    if (parts.size() == 1) {
      converted = ReplaceWithFile(parts.front(), output);
      if (!converted) error = "PDF output was not created.";
    } else {
      std::uint32_t joinMilliseconds = 0;
      converted = MergePdfParts(parts, output, joinMilliseconds, error);
    }
  }
  for (const std::filesystem::path& part : parts) RemoveQuietly(part);
  // The earlier output stays while the run works; a failed run must not leave it looking new.
  if (!converted) RemoveQuietly(output);
  return converted;
}

bool RunWkhtmltopdf(const std::filesystem::path& tool, const std::filesystem::path& input,
                    const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                    std::string& error) {
  return RunWkhtmltopdfMulti(tool, {input}, output, timeoutSeconds, result, error);
}
