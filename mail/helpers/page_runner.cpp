#include "mail/helpers/page_runner.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/child_process.h"
#include "platform/text.h"
#include "platform/system_queries.h"

namespace {

using Clock = std::chrono::steady_clock;

// The converter reads at most 20397 bytes of a line and 1000 arguments with its own.
constexpr std::size_t kMaxLineBytes = 20000;
constexpr std::size_t kMaxArguments = 900;
// A line of standard error longer than this is kept in pieces.
constexpr std::size_t kMaxSegmentBytes = 65536;

bool IsPlainByte(unsigned char c) {
  if (c >= 0x80) return true;  // a byte of a UTF-8 sequence: no separator or quote
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("/._-+,=:@%", c) != nullptr;
}

// A step line of the converter's progress: words, then "(n/m)".
bool IsStepLine(std::string_view text) {
  if (text.empty() || text.back() != ')') return false;
  const std::size_t open = text.rfind(" (");
  if (open == std::string_view::npos || open == 0) return false;
  for (const char c : text.substr(0, open)) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ')) return false;
  }
  const std::string_view count = text.substr(open + 2, text.size() - open - 3);
  const std::size_t slash = count.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == count.size()) return false;
  for (std::size_t i = 0; i < count.size(); ++i) {
    if (i != slash && !platform::IsAsciiDigit(count[i])) return false;
  }
  return true;
}

// Reads the converter's standard error for one page: keeps what is not progress (up to the
// cap, counting the rest) and sees the page's answer. Progress bars are ended by carriage
// returns, lines by line ends.
class AnswerScanner {
 public:
  AnswerScanner(platform::CapturedStream& kept, std::size_t cap) : kept_(kept), cap_(cap) {}

  // Takes the next bytes; true once the answer came.
  bool Take(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\n' || c == '\r') {
        EndSegment(c == '\n');
      } else {
        segment_ += c;
        if (segment_.size() >= kMaxSegmentBytes) EndSegment(false);
      }
    }
    return answered_;
  }

  // Keeps a last segment that no line end closed.
  void Finish() { EndSegment(false); }

 private:
  void EndSegment(bool lineEnd) {
    std::string_view text(segment_);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text == "Done" && lineEnd) {
      answered_ = true;
    } else if (!text.empty() && text.front() != '[' && !IsStepLine(text)) {
      Keep(text);
      Keep("\n");
    }
    segment_.clear();
  }

  void Keep(std::string_view text) {
    kept_.totalBytes += text.size();
    if (kept_.text.size() < cap_) kept_.text.append(text.substr(0, cap_ - kept_.text.size()));
  }

  platform::CapturedStream& kept_;
  std::size_t cap_;
  std::string segment_;
  bool answered_ = false;
};

}  // namespace

PageRunner::PageRunner(platform::ProcessRequest converter, PageRunnerLimits limits)
    : converter_(std::move(converter)), limits_(limits) {}

std::optional<std::string> PageRunner::ArgumentLine(const std::vector<std::string>& arguments) {
  if (arguments.size() > kMaxArguments) return std::nullopt;
  std::string line;
  for (const std::string& argument : arguments) {
    if (argument.empty() || argument.find_first_of("\n\r") != std::string::npos) return std::nullopt;
    if (!line.empty()) line += ' ';
    for (const char c : argument) {
      if (!IsPlainByte(static_cast<unsigned char>(c))) line += '\\';
      line += c;
    }
  }
  if (line.size() > kMaxLineBytes) return std::nullopt;
  return line;
}

bool PageRunner::EnsureRunning(PageRun& run) {
  if (process_.Running()) return true;
  const int failure = process_.Start(converter_);
  if (failure != 0) {
    run.end = PageRun::End::kNotStarted;
    run.startError = failure;
    run.state = platform::StartFailureState(failure, converter_.program);
    return false;
  }
  pagesDone_ = 0;
  ++starts_;
  return true;
}

void PageRunner::EndWhenWorn() {
  if (!process_.Running()) return;
  if (pagesDone_ >= limits_.pagesPerConverter || platform::GetResidentBytes(process_.Pid()) >= limits_.residentBytes) {
    process_.Stop();
  }
}

PageRun PageRunner::Run(const std::string& line, std::chrono::milliseconds timeout) {
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + timeout;
  PageRun run;
  // A second try only for a converter that left before it took the page.
  for (int attempt = 0; attempt < 2; ++attempt) {
    run = PageRun{};
    if (!EnsureRunning(run)) break;
    std::uint64_t written = 0;
    AnswerScanner scanner(run.error, converter_.errorCap);
    platform::ProcessResult ended;
    platform::LineFedProcess::Wait wait = platform::LineFedProcess::Wait::kEnded;
    if (process_.Send(line)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = process_.ReadError(
          [&](std::string_view bytes) {
            written += bytes.size();
            return scanner.Take(bytes);
          },
          std::max(left, std::chrono::milliseconds(0)), ended);
      scanner.Finish();
    } else {
      process_.Stop();
      ended.state = platform::ProcessState::kExited;
      ended.exitCode = 0;
    }
    if (wait == platform::LineFedProcess::Wait::kAnswered) {
      run.end = PageRun::End::kAnswered;
      ++pagesDone_;
      EndWhenWorn();
      break;
    }
    if (wait == platform::LineFedProcess::Wait::kTimedOut) {
      process_.Stop();
      run.end = PageRun::End::kTimedOut;
      break;
    }
    run.end = PageRun::End::kEnded;
    run.state = ended.state;
    run.exitCode = ended.exitCode;
    run.signal = ended.signal;
    const bool leftBeforePage =
        written == 0 && ended.state == platform::ProcessState::kExited && ended.exitCode == 0;
    if (!leftBeforePage) break;
  }
  run.elapsedMilliseconds = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
  return run;
}
