// A mailbox file opened by a standalone walk (collection, conversion, diagnostics) with a
// library file object of its own. Every library call runs through the walk's fault guard;
// after a fault the file object is given up, not closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "mail/pff/libpff_api.h"

class GuardedPffCalls;

inline constexpr std::size_t kLibraryErrorTextSize = 512;

// libpff_file_open_wide under the guard; on failure the library's error text, when it prints
// one, is copied into `text` inside the same guarded step (else `text` is emptied).
bool OpenLibpffFile(GuardedPffCalls& calls, LibpffFile* file, const std::filesystem::path& filePath,
                    char (&text)[kLibraryErrorTextSize]);

class MailboxFile {
 public:
  enum class OpenResult { kOpened, kInitializeFailed, kOpenFailed, kNoRoot };

  explicit MailboxFile(GuardedPffCalls& calls) : calls_(calls) {}
  ~MailboxFile() { Close(); }
  MailboxFile(const MailboxFile&) = delete;
  MailboxFile& operator=(const MailboxFile&) = delete;

  // Creates the file object, opens the path for reading and takes the root folder. On
  // kOpenFailed, `libraryText` holds the library's own error text when it printed one.
  OpenResult Open(const std::filesystem::path& path, std::string* libraryText = nullptr);
  LibpffFile* file() const { return file_; }
  LibpffItem* root() const { return root_; }
  // The size of the file on disk; bounds the values read from it.
  std::uint64_t size() const { return size_; }
  // Frees the root, closes and frees the file (without a call once the road is damaged).
  void Close();

 private:
  GuardedPffCalls& calls_;
  LibpffFile* file_ = nullptr;
  LibpffItem* root_ = nullptr;
  bool opened_ = false;
  std::uint64_t size_ = 0;
};
