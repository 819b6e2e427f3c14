/*
 * Points the PST log at a scratch program folder with a fixed local time and records every line
 * its callback receives, so tests can read both the sink's lines and the log file. The records
 * live in one namespace-level vector guarded by a mutex. The constructor clears that vector,
 * SinkCalls copies it out, and SinkLines and LinesTagged build on that copy. The destructor
 * detaches the callback before it restores the default environment.
 */
#include "tests/mail/support/pst_log_capture.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "mail/log/pst_log.h"

namespace testsupport {
namespace {

std::mutex sinkMutex;
std::vector<SinkCall> sinkCalls;

// Runs on whatever thread logs, hence the lock around the shared vector.
void RecordingSink(const char* channel, const char* line) {
  std::lock_guard lock(sinkMutex);
  sinkCalls.push_back({channel, line});
}

std::tm FixedLocalTime() {
  std::tm time{};
  time.tm_year = 2024 - 1900;
  time.tm_mon = 2;
  time.tm_mday = 5;
  time.tm_hour = 9;
  time.tm_min = 7;
  time.tm_sec = 2;
  return time;
}

}  // namespace

PstLogCapture::PstLogCapture() {
  {
    std::lock_guard lock(sinkMutex);
    // Cleared before the callback is attached, so lines recorded under an earlier capture never
    // show.
    sinkCalls.clear();
  }
  const std::filesystem::path folder = scratch_.path();
  SetPstLogEnvironment({.programFolder = [folder] { return folder; }, .localTime = FixedLocalTime});
  SetPstLogCallback(RecordingSink);
}

PstLogCapture::~PstLogCapture() {
  SetPstLogCallback(nullptr);
  SetPstLogEnvironment(DefaultPstLogEnvironment());
}

std::vector<SinkCall> PstLogCapture::SinkCalls() const {
  std::lock_guard lock(sinkMutex);
  return sinkCalls;
}

std::vector<std::string> PstLogCapture::SinkLines() const {
  std::vector<std::string> lines;
  for (const SinkCall& call : SinkCalls()) lines.push_back(call.line);
  return lines;
}

std::vector<std::string> PstLogCapture::LinesTagged(const std::string& tag) const {
  // Only lines starting with the tag and " | " are kept; e.g. tag "open" turns "open | done" into
  // "done".
  const std::string prefix = tag + " | ";
  std::vector<std::string> lines;
  for (const std::string& line : SinkLines()) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}

std::string PstLogCapture::FileText() const {
  std::ifstream file(scratch_.path() / "brantic.log", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> PstLogCapture::FileLines() const {
  std::vector<std::string> lines;
  std::istringstream text(FileText());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

}  // namespace testsupport
