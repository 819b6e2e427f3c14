// Hands pages to one long-lived HTML-to-PDF converter, one after the other, instead of
// starting a converter for each page.
//
// The converter is started with --read-args-from-stdin and its fixed options; each page is
// one line of its own arguments on the converter's standard input, each argument with a
// backslash before every character the converter's line parser would split or strip. The
// converter answers each page it finished with a "Done" line on standard error; the
// progress lines around it are dropped from the page's standard error. A page counts as
// finished only on that answer; a converter that ends without it ends with the page in
// flight, and one that does not answer within the page's time is killed. Either way the
// next page starts a fresh converter. A converter that left before it took a page (it ended
// with code 0 and wrote nothing for it) is replaced and given that page again, once.
// After a bounded number of pages, or once its resident memory passes a bound, the
// converter is ended between pages, so that a long run does not grow.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/line_fed_process.h"
#include "platform/process_runner.h"

struct PageRunnerLimits {
  unsigned pagesPerConverter = 200;
  std::uint64_t residentBytes = std::uint64_t{768} << 20;
};

// How one page went.
struct PageRun {
  enum class End {
    kAnswered,    // the converter said the page is done
    kEnded,       // the converter ended with the page in flight (see state)
    kTimedOut,    // no answer in time: the converter was killed
    kNotStarted,  // no converter could be started (see state and startError)
  };
  End end = End::kNotStarted;
  platform::ProcessState state = platform::ProcessState::kStartFailed;
  int startError = 0;
  int exitCode = -1;  // kEnded and kExited only
  int signal = 0;     // kEnded and kSignalled only
  platform::CapturedStream error;  // the page's standard error without progress lines
  std::uint64_t elapsedMilliseconds = 0;
};

class PageRunner {
 public:
  // `converter` starts the converter: its program, fixed arguments (with
  // --read-args-from-stdin), environment and folder; its errorCap caps each page's
  // standard error.
  explicit PageRunner(platform::ProcessRequest converter, PageRunnerLimits limits = {});
  PageRunner(const PageRunner&) = delete;
  PageRunner& operator=(const PageRunner&) = delete;

  // The line that hands the arguments to the converter, without its end; none when they
  // cannot go on one line (a line end in an argument, or longer than the converter reads).
  static std::optional<std::string> ArgumentLine(const std::vector<std::string>& arguments);

  // Converts one page: its arguments as one line (ArgumentLine must give one), its time.
  PageRun Run(const std::string& line, std::chrono::milliseconds timeout);

  // Ends the converter that runs; the next page starts a fresh one.
  void Stop() { process_.Stop(); }
  // Converters started so far.
  unsigned starts() const { return starts_; }

 private:
  // Starts a converter unless one runs; false with the run's start fields set.
  bool EnsureRunning(PageRun& run);
  // Ends the converter once it has done enough pages or holds too much memory.
  void EndWhenWorn();

  platform::ProcessRequest converter_;
  PageRunnerLimits limits_;
  platform::LineFedProcess process_;
  unsigned pagesDone_ = 0;  // by the converter that runs
  unsigned starts_ = 0;
};
