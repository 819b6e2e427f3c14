// pst_writer: writes Unicode PST files (see pst_writer_command.h).
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <iostream>

#include "tools/pst_writer/pst_writer_command.h"

namespace {

// The incomplete output, removed when a damaged input brings the process down.
char gTemporaryOutput[PATH_MAX];

// Runs as a signal handler, so it sticks to unlink, write and _exit on a fixed buffer filled
// before the handlers were installed; the file is removed only when a name was recorded.
void RemoveOutputAndExit(int) {
  static const char kReason[] = "pst_writer: an input mailbox is damaged beyond reading\n";
  if (gTemporaryOutput[0] != '\0') ::unlink(gTemporaryOutput);
  ssize_t ignored = ::write(STDERR_FILENO, kReason, sizeof kReason - 1);
  (void)ignored;
  ::_exit(pstwriter::kExitFailure);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // Each "--out" value overwrites the buffer, so the last one counts; a name too long for the
  // buffer is not recorded, and the handler then leaves the file.
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != "--out") continue;
    std::string name = pstwriter::TemporaryOutputName(arguments[i + 1]).string();
    if (name.size() < sizeof gTemporaryOutput) std::strcpy(gTemporaryOutput, name.c_str());
  }
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(signal, RemoveOutputAndExit);
  return pstwriter::RunPstWriter(arguments, std::cerr);
}
