#include "mail/helpers/folder_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/unique_fd.h"

namespace fs = std::filesystem;

namespace {

// Opens a folder for listing; fails on a symbolic link (and on anything but a folder)
// instead of following it.
int OpenFolderNoFollow(int parentFd, const char* name) {
  return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

void DeleteFolderContents(int folderFd);

// Removes one entry of the folder parentFd: a real folder with its contents, anything else
// (a symbolic link included) by unlinking the entry itself.
void DeleteEntry(int parentFd, const char* name) {
  const platform::UniqueFd child(OpenFolderNoFollow(parentFd, name));
  if (child.IsOpen()) {
    DeleteFolderContents(child.Get());
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
    return;
  }
  if (::unlinkat(parentFd, name, 0) != 0 && errno == EISDIR) {
    ::unlinkat(parentFd, name, AT_REMOVEDIR);  // a folder that could not be opened
  }
}

// Deletes everything inside the open folder; the descriptor stays the caller's.
void DeleteFolderContents(int folderFd) {
  const int listingFd = ::dup(folderFd);
  if (listingFd < 0) return;
  DIR* listing = ::fdopendir(listingFd);
  if (listing == nullptr) {
    ::close(listingFd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    DeleteEntry(folderFd, entry->d_name);
  }
  ::closedir(listing);
}

}  // namespace

void DeleteDirectoryTree(const fs::path& path) {
  std::string base = path.native();
  while (!base.empty() && base.back() == '/') base.pop_back();  // "dir/" would follow a link
  if (base.empty()) return;
  struct stat info{};
  if (::lstat(base.c_str(), &info) != 0) return;
  if (S_ISLNK(info.st_mode)) {
    ::unlink(base.c_str());
    return;
  }
  {
    const platform::UniqueFd folder(OpenFolderNoFollow(AT_FDCWD, base.c_str()));
    if (!folder.IsOpen()) return;
    DeleteFolderContents(folder.Get());
  }
  ::rmdir(base.c_str());
}
