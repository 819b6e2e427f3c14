/*
 * Checks the link's scheme, finds xdg-open and runs it on a detached thread with its output
 * discarded and a 30-second limit; every failure ends quietly.
 */
#include "shell/window/system_opener.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/process_runner.h"
#include "platform/tool_lookup.h"
#include "shell/window/preview_page_guard.h"

namespace {

constexpr std::chrono::seconds kOpenerTimeout{30};

}  // namespace

void OpenOutsideLink(std::string url) {
  if (!IsOutsideLink(url)) return;
  platform::ProcessRequest request;
  request.program = platform::FindTool("xdg-open");
  if (request.program.empty()) return;
  request.arguments = {std::move(url)};
  request.standardOutput = platform::OutputHandling::kDiscard;
  request.standardError = platform::OutputHandling::kDiscard;
  request.timeout = kOpenerTimeout;
  // The thread owns its own moved request; if no thread can be started, the link is dropped.
  try {
    std::thread([request = std::move(request)] { platform::RunProcess(request); }).detach();
  } catch (const std::system_error&) {
  }
}
