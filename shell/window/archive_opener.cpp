/*
 * Runs one archive open at a time on a worker thread. Only Finish clears the opening state, and it
 * joins the thread first.
 */
#include "shell/window/archive_opener.h"

#include <system_error>

#include "mail/archive/pst_archive.h"

ArchiveOpener::~ArchiveOpener() { Finish(); }

bool ArchiveOpener::Start(PstArchive& archive, const std::filesystem::path& path, Done done) {
  if (opening_) return false;
  if (thread_.joinable()) thread_.join();
  try {
    // The path and the callback are copied or moved into the thread, but the archive is captured
    // by reference.
    thread_ = std::thread([&archive, path, done = std::move(done)] {
      std::string errorText;
      const bool opened = archive.Open(path, errorText, true);
      done(opened, errorText);
    });
  } catch (const std::system_error&) {
    return false;
  }
  // This is set only after the thread has started, so a failed start leaves the opener idle.
  opening_ = true;
  return true;
}

void ArchiveOpener::Finish() {
  if (thread_.joinable()) thread_.join();
  opening_ = false;
}
