/*
 * Creates one process's work folder inside the private temporary folder, fills it and removes it
 * with its files. The constructor names the folder from a prefix, the process's tag and a mkdtemp
 * suffix; on failure it leaves the path empty and records a message. The constructor must succeed
 * before CopyIn, WriteIn or HasOutput are used. RemovePictureWorkFoldersOfEndedProcesses uses
 * OwnerOf to read each folder's owner back from its name.
 */
#include "picture/picture_work_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/process_liveness.h"
#include "platform/unique_fd.h"
#include "platform/user_folders.h"

namespace picture {
namespace {

constexpr std::string_view kFolderPrefix = "pictures-";

// The owner a work folder's name gives, "pictures-<pid>-<start time>-XXXXXX" or the older
// "pictures-<pid>-XXXXXX"; pid 0 for any other name.
platform::ProcessOwner OwnerOf(std::string_view name) {
  // Cuts the name at the last dash, which drops the mkdtemp suffix. For example,
  // "pictures-412-9981-Ab3xQz" hands the tag "412-9981" to OwnerOfTag.
  if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix) return {};
  name.remove_prefix(kFolderPrefix.size());
  const std::size_t unique = name.rfind('-');
  return unique == std::string_view::npos ? platform::ProcessOwner{} : platform::OwnerOfTag(name.substr(0, unique));
}

// Reads errno, so it must run straight after the failing call, before anything else can change
// errno.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Copies in 1 MiB chunks until read returns 0 and retries calls interrupted by EINTR. A short
// write resumes where it stopped, and a write of 0 bytes counts as failure so the loop cannot
// spin.
bool CopyBytes(int from, int to) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
  }
}

}  // namespace

PictureWorkFolder::PictureWorkFolder() {
  std::error_code code;
  const std::filesystem::path root = platform::PrivateTempFolder(code);
  if (root.empty()) {
    error_ = "cannot make a work folder in " + platform::PrivateTempFolderPath().string() + ": " + code.message();
    return;
  }
  // mkdtemp rewrites the XXXXXX in place in the string's buffer, which is why the pattern is a
  // mutable string that then becomes path_.
  std::string pattern = (root / (std::string(kFolderPrefix) + platform::OwnProcessTag() + "-XXXXXX")).string();
  // mkdtemp makes the folder with mode 0700 under a name nobody else holds.
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = SystemError("cannot make a work folder in " + root.string());
    return;
  }
  path_ = pattern;
}

PictureWorkFolder::~PictureWorkFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind.
  std::filesystem::remove_all(path_, ignored);
}

bool PictureWorkFolder::CopyIn(const std::filesystem::path& source, const std::string& name,
                               std::string& error) const {
  platform::UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from.IsOpen()) {
    error = SystemError("cannot read " + source.string());
    return false;
  }
  const std::filesystem::path target = File(name);
  platform::UniqueFd to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!to.IsOpen()) {
    error = SystemError("cannot create " + target.string());
    return false;
  }
  // `to` is released and closed explicitly so that a failing close counts as a failed copy. A
  // partly written target stays in the folder until the destructor runs.
  if (!CopyBytes(from.Get(), to.Get()) || ::close(to.Release()) != 0) {
    error = SystemError("cannot copy " + source.string() + " to " + target.string());
    return false;
  }
  return true;
}

bool PictureWorkFolder::WriteIn(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                std::string& error) const {
  const std::filesystem::path target = File(name);
  platform::UniqueFd to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  // An empty vector still creates an empty file. If open failed, the loop never runs and the
  // message carries open's errno.
  bool written = to.IsOpen();
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t put = ::write(to.Get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    written = put > 0;
    if (written) done += static_cast<std::size_t>(put);
  }
  if (to.IsOpen() && ::close(to.Release()) != 0) written = false;
  if (!written) error = SystemError("cannot write " + target.string());
  return written;
}

bool PictureWorkFolder::HasOutput(const std::string& name) const {
  struct stat info{};
  // Ok() comes first because with an empty path File(name) would be a bare relative name. lstat
  // keeps a link from counting, and an empty file is no output.
  return Ok() && ::lstat(File(name).c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

std::size_t RemovePictureWorkFoldersOfEndedProcesses() {
  std::error_code error;
  return platform::RemoveFoldersOfEndedProcesses(platform::PrivateTempFolder(error), OwnerOf);
}

}  // namespace picture
