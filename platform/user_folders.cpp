/*
 * Resolves per-user locations from the environment, the password database and /proc/self/exe, and
 * creates the private temporary folder. Environment values are used only when they start with "/".
 * The XDG folders fall back to the home folder. The temporary folder goes through
 * EnsurePrivateFolder, which creates it and then inspects it with lstat.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace fs = std::filesystem;
namespace {

// An environment variable that names an absolute path; empty otherwise.
fs::path AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return fs::path(value);
}

fs::path XdgFolder(const char* variable, const char* homeRelative) {
  fs::path folder = AbsoluteFromEnvironment(variable);
  if (!folder.empty()) return folder;
  const fs::path home = HomeFolder();
  // With HOME=/home/ann and XDG_CONFIG_HOME unset, ConfigFolder gives /home/ann/.config; with no
  // home known, it gives an empty path rather than a relative one.
  return home.empty() ? fs::path() : home / homeRelative;
}

}  // namespace

fs::path ExecutablePath() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : path;
}

fs::path ExecutableFolder() { return ExecutablePath().parent_path(); }

fs::path HomeFolder() {
  fs::path home = AbsoluteFromEnvironment("HOME");
  if (!home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when there is no fixed limit, so a 16384-byte buffer is used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return {};
  }
  return fs::path(found->pw_dir);
}

fs::path RoamingDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
fs::path LocalDataFolder() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }
fs::path ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

bool EnsurePrivateFolder(const fs::path& folder, std::error_code& error) {
  error.clear();
  // EEXIST is accepted so that an existing folder is inspected rather than refused; the checks
  // below apply to new and existing folders alike.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error.assign(errno, std::generic_category());
    return false;
  }
  struct stat info{};
  if (::lstat(folder.c_str(), &info) != 0) {
    error.assign(errno, std::generic_category());
    return false;
  }
  if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
    error = std::make_error_code(std::errc::not_a_directory);
    return false;
  }
  // mode & 077 rejects any group or other permission bit, so 0750 fails while 0700 passes.
  if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
    error = std::make_error_code(std::errc::permission_denied);
    return false;
  }
  return true;
}

fs::path PrivateTempFolderPath() {
  const fs::path runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty()) return runtime / "kestrelvan";
  fs::path base = AbsoluteFromEnvironment("TMPDIR");
  if (base.empty()) base = "/tmp";
  // For uid 1000 with TMPDIR unset, this gives /tmp/kestrelvan-1000.
  return base / ("kestrelvan-" + std::to_string(geteuid()));
}

fs::path PrivateTempFolder(std::error_code& error) {
  fs::path folder = PrivateTempFolderPath();
  return EnsurePrivateFolder(folder, error) ? folder : fs::path();
}

}  // namespace platform
