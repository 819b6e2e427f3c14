/*
 * Writes a file under a hidden temporary name in the target's folder and renames it into place on
 * commit, either replacing the target or refusing when it exists. Temporary names carry the
 * writer's process id and a per-process counter, which lets RemoveStaleAsideFiles delete leftovers
 * of processes that no longer run. The calls go Create, an optional Reserve, Write, then Commit or
 * Abandon, all relative to one folder descriptor.
 */
#include "platform/aside_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <charconv>

#include "platform/last_error.h"
#include "platform/process_liveness.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kMarker = ".tmp-";
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kMaxWriteBytes = std::size_t{1} << 20;
constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Shared by all threads of the process; fetch_add gives each call its own number.
std::atomic<unsigned long> nextAsideNumber{0};

// Cuts UTF-8 text to at most maxBytes without splitting a character.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte dropped. Stepping back past continuation bytes ends the cut before
  // a character's lead byte; for example, bytes C3 A9 cut at 1 keep nothing.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// ".pdf", ".html": a dot and 1 to 8 ASCII letters or digits.
bool IsExtension(std::string_view text) {
  if (text.size() < 2 || text.size() > 9 || text.front() != '.') return false;
  for (char c : text.substr(1)) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

UniqueFd OpenFolderOf(const fs::path& target) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  return UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Renames without replacing: renameat2's own flag, else a hard link, else a checked rename
// on file systems that have neither.
int RenameKeepingExisting(int folderFd, const char* from, const char* to) {
  if (::renameat2(folderFd, from, folderFd, to, RENAME_NOREPLACE) == 0) return 0;
  // EINVAL or ENOSYS mean the flag or the call is unsupported here; any other failure, EEXIST
  // included, is returned as it is.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A hard link fails with EEXIST when the target exists; once linked, removing the temporary name
  // completes the move.
  if (::linkat(folderFd, from, folderFd, to, 0) == 0) return ::unlinkat(folderFd, from, 0);
  if (errno == EEXIST) return -1;
  struct stat info{};
  if (::fstatat(folderFd, to, &info, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(folderFd, from, folderFd, to);
}

}  // namespace

std::string AsideName(std::string_view finalName, std::string_view extension) {
  return AsideName(finalName, nextAsideNumber.fetch_add(1), extension);
}

// A final name of report.pdf, pid 4321, number 7 and no extension give .report.pdf.tmp-4321-7; the
// final name is cut so that the whole stays within 255 bytes.
std::string AsideName(std::string_view finalName, unsigned long number, std::string_view extension) {
  const std::string suffix = std::string(kMarker) + std::to_string(::getpid()) + "-" + std::to_string(number) +
                             std::string(extension);
  std::string name = ".";
  name += CutUtf8(finalName, kMaxNameBytes - 1 - suffix.size());
  name += suffix;
  return name;
}

pid_t AsideNameOwner(std::string_view name) {
  const std::size_t marker = name.rfind(kMarker);
  // rfind takes the last marker, so a final name that itself holds .tmp- still parses; a marker at
  // 0 would mean there is no final name.
  if (name.empty() || name.front() != '.' || marker == std::string_view::npos || marker == 0) return 0;
  const std::string_view tail = name.substr(marker + kMarker.size());
  const std::size_t dash = tail.find('-');
  if (dash == std::string_view::npos || !AllDigits(tail.substr(0, dash))) return 0;
  std::string_view number = tail.substr(dash + 1);
  // Only the first dot after the counter starts an extension: .a.tmp-4321-7.pdf gives 4321, while
  // .a.tmp-4321-7.x.y fails the extension test and gives 0.
  if (const std::size_t dot = number.find('.'); dot != std::string_view::npos) {
    if (!IsExtension(number.substr(dot))) return 0;
    number = number.substr(0, dot);
  }
  if (!AllDigits(number)) return 0;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(tail.data(), tail.data() + dash, pid);
  return error == std::errc() && pid > 0 ? pid : 0;
}

int RemoveStaleAsideFiles(int folderFd) {
  // A second descriptor is opened because fdopendir takes it over and closedir closes it; Release
  // hands it over so UniqueFd does not close it too.
  UniqueFd listing(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.IsOpen()) return 0;
  DIR* folder = ::fdopendir(listing.Get());
  if (folder == nullptr) return 0;
  listing.Release();
  int removed = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const pid_t owner = AsideNameOwner(entry->d_name);
    // Names of this process and of running processes are kept. Only regular files are removed, and
    // symbolic links are not followed.
    if (owner == 0 || owner == ::getpid() || ProcessRuns(owner)) continue;
    struct stat info{};
    if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlinkat(folderFd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(folder);
  return removed;
}

int RemoveStaleAsideFiles(const fs::path& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.IsOpen() ? RemoveStaleAsideFiles(fd.Get()) : 0;
}

AsideFile& AsideFile::operator=(AsideFile&& other) noexcept {
  if (this == &other) return *this;
  // Abandon first removes any temporary file this object still owned. The source's names are
  // emptied, so its own Abandon unlinks nothing.
  Abandon();
  folder_ = std::move(other.folder_);
  file_ = std::move(other.file_);
  finalName_ = std::exchange(other.finalName_, {});
  temporaryName_ = std::exchange(other.temporaryName_, {});
  placement_ = other.placement_;
  written_ = std::exchange(other.written_, 0);
  reserved_ = std::exchange(other.reserved_, false);
  sync_ = std::exchange(other.sync_, false);
  return *this;
}

AsideFile AsideFile::Create(int folderFd, std::string finalName, Placement placement,
                            std::error_code& error, mode_t mode) {
  error.clear();
  AsideFile aside;
  // The folder descriptor is duplicated, so the aside file stays usable after the caller closes
  // folderFd.
  aside.folder_.Reset(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
  if (!aside.folder_.IsOpen()) {
    error = LastError();
    return aside;
  }
  aside.temporaryName_ = AsideName(finalName);
  aside.file_.Reset(::openat(aside.folder_.Get(), aside.temporaryName_.c_str(), kNewFileFlags, mode));
  if (!aside.file_.IsOpen()) {
    error = LastError();
    // Clearing the name keeps Abandon from unlinking a file of that name that this call did not
    // create.
    aside.temporaryName_.clear();
    return aside;
  }
  aside.finalName_ = std::move(finalName);
  aside.placement_ = placement;
  return aside;
}

AsideFile AsideFile::Create(const fs::path& target, Placement placement, std::error_code& error,
                            mode_t mode) {
  const UniqueFd folder = OpenFolderOf(target);
  if (!folder.IsOpen()) {
    error = LastError();
    return {};
  }
  return Create(folder.Get(), target.filename().string(), placement, error, mode);
}

void AsideFile::Reserve(std::size_t bytes) {
  // A failure to preallocate is ignored. On success, Commit trims the file back to the bytes
  // written, so reserving 4096 and writing 1000 leaves 1000.
  if (IsOpen() && bytes > written_ && ::posix_fallocate(file_.Get(), 0, static_cast<off_t>(bytes)) == 0)
    reserved_ = true;
}

std::error_code AsideFile::Write(std::string_view bytes) {
  if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
  while (!bytes.empty()) {
    // Writes at most 1 MiB per call and retries on EINTR. A zero-byte write counts as an I/O
    // error, so the loop cannot spin.
    const ssize_t count = ::write(file_.Get(), bytes.data(), std::min(bytes.size(), kMaxWriteBytes));
    if (count < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (count == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(count));
    written_ += static_cast<std::size_t>(count);
  }
  return {};
}

std::error_code AsideFile::Commit() {
  if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
  std::error_code error;
  if (reserved_ && ::ftruncate(file_.Get(), static_cast<off_t>(written_)) != 0) error = LastError();
  if (!error && sync_ && ::fsync(file_.Get()) != 0) error = LastError();
  // A failing close can be the first news of a failed write.
  if (::close(file_.Release()) != 0 && !error) error = LastError();
  // The rename runs only after the truncate, the optional fsync and the close have all succeeded,
  // so a failed flush never reaches the final name.
  if (!error) {
    const int renamed =
        placement_ == Placement::kReplace
            ? ::renameat(folder_.Get(), temporaryName_.c_str(), folder_.Get(), finalName_.c_str())
            : RenameKeepingExisting(folder_.Get(), temporaryName_.c_str(), finalName_.c_str());
    if (renamed != 0) error = LastError();
  }
  if (error) {
    Abandon();
    return error;
  }
  // The name is cleared first, so a later Abandon cannot unlink what is now the final file; the
  // folder fsync makes the rename durable, and its result is ignored.
  temporaryName_.clear();
  if (sync_) ::fsync(folder_.Get());
  folder_.Reset();
  return {};
}

void AsideFile::Abandon() {
  file_.Reset();
  if (!temporaryName_.empty() && folder_.IsOpen()) ::unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
  temporaryName_.clear();
  folder_.Reset();
}

std::error_code WriteFileAside(const fs::path& target, std::string_view bytes) {
  std::error_code error;
  AsideFile file = AsideFile::Create(target, Placement::kReplace, error);
  if (error) return error;
  if ((error = file.Write(bytes))) return error;
  return file.Commit();
}

}  // namespace platform
