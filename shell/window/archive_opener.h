// Opens a mailbox into the archive on a thread of its own; one open at a time.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

class PstArchive;

class ArchiveOpener {
 public:
  // Called on the open thread when the open has ended: success, and the engine's error text.
  using Done = std::function<void(bool opened, const std::string& errorText)>;

  ArchiveOpener() = default;
  ~ArchiveOpener();
  ArchiveOpener(const ArchiveOpener&) = delete;
  ArchiveOpener& operator=(const ArchiveOpener&) = delete;

  // Starts opening path into archive (lazily: counts on demand); false while another open
  // runs or when the thread cannot start. archive must outlive the open.
  bool Start(PstArchive& archive, const std::filesystem::path& path, Done done);
  // Waits for the open thread and marks the opener idle: on the window's thread once the
  // open's report has arrived, and at shut-down. The archive's own cancel is not used: it
  // would touch the library file while the open thread may still be setting it up.
  void Finish();
  bool Opening() const { return opening_; }

 private:
  std::thread thread_;
  bool opening_ = false;  // window's thread only
};
