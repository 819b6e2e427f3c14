/*
 * Opens a mailbox file through libpff with every library call under the caller's GuardedPffCalls.
 * Open records the on-disk size, creates the file object, opens it through OpenLibpffFile and then
 * takes the root folder; a failed step calls Close and returns which step failed. Close frees the
 * root, closes the file only once it was opened, and then frees the file object.
 */
#include "mail/pff/mailbox_file.h"

#include <system_error>

#include "mail/pff/guarded_pff_calls.h"

bool OpenLibpffFile(GuardedPffCalls& calls, LibpffFile* file, const std::filesystem::path& filePath,
                    char (&text)[kLibraryErrorTextSize]) {
  const char* const path = filePath.c_str();
  char* const textOut = text;
  textOut[0] = '\0';
  auto open = [file, path, textOut] {
    const LibpffApi& api = GetLibpffApi();
    LibpffError* error = nullptr;
    const int result = api.libpff_file_open_wide(file, path, api.libpff_get_access_flags_read(), &error);
    // A failed open whose error prints nothing, or prints with a result of 0 or less, leaves
    // `text` empty.
    if (result != 1 && error != nullptr && api.libpff_error_sprint != nullptr &&
        api.libpff_error_sprint(error, textOut, kLibraryErrorTextSize) <= 0) {
      textOut[0] = '\0';
    }
    api.libpff_error_free(&error);
    return result == 1;
  };
  const bool opened = calls.Run(open);
  // Terminates the buffer even when the guard stopped the step partway through a write.
  text[kLibraryErrorTextSize - 1] = '\0';
  return opened;
}

MailboxFile::OpenResult MailboxFile::Open(const std::filesystem::path& path, std::string* libraryText) {
  Close();
  std::error_code status;
  const std::uintmax_t fileSize = std::filesystem::file_size(path, status);
  // A size that cannot be read becomes 0.
  size_ = status ? 0 : fileSize;
  const LibpffApi& api = GetLibpffApi();
  // A null object counts as a failure even when the call reports success.
  if (!calls_.Call(api.libpff_file_initialize, &file_) || file_ == nullptr) {
    file_ = nullptr;
    return OpenResult::kInitializeFailed;
  }
  char text[kLibraryErrorTextSize] = {};
  if (!OpenLibpffFile(calls_, file_, path, text)) {
    if (libraryText != nullptr) *libraryText = text;
    // `opened_` is still false here, so Close only frees the object and does not close it.
    Close();
    return OpenResult::kOpenFailed;
  }
  // Set before the root lookup so that Close on kNoRoot also closes the opened file.
  opened_ = true;
  if (!calls_.GetRootFolder(file_, &root_)) {
    root_ = nullptr;
    Close();
    return OpenResult::kNoRoot;
  }
  return OpenResult::kOpened;
}

void MailboxFile::Close() {
  calls_.FreeItem(root_);
  if (file_ != nullptr) {
    const LibpffApi& api = GetLibpffApi();
    if (opened_) calls_.Call(api.libpff_file_close, file_);
    calls_.Call(api.libpff_file_free, &file_);
  }
  file_ = nullptr;
  opened_ = false;
}
