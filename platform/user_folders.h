// Where the program and the user's data live.
#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// The running executable, from /proc/self/exe; empty when it cannot be read.
std::filesystem::path ExecutablePath();
// The folder of the running executable; empty when unknown.
std::filesystem::path ExecutableFolder();

// The user's home folder: $HOME, else the password database; empty when neither is known.
std::filesystem::path HomeFolder();
// Roaming application data: $XDG_DATA_HOME, else ~/.local/share. Not created.
std::filesystem::path RoamingDataFolder();
// Local application data: $XDG_STATE_HOME, else ~/.local/state. Not created.
std::filesystem::path LocalDataFolder();
// Per-user configuration: $XDG_CONFIG_HOME, else ~/.config. Not created.
std::filesystem::path ConfigFolder();

// The user's private temporary folder: $XDG_RUNTIME_DIR/kestrelvan when that variable is
// set, else ${TMPDIR:-/tmp}/kestrelvan-<uid>. Created mode 0700 when missing; refused
// (empty path, error set) when it is a symlink, not a folder, owned by another user or
// open to others.
std::filesystem::path PrivateTempFolder(std::error_code& error);
// Where PrivateTempFolder is, without making or checking it.
std::filesystem::path PrivateTempFolderPath();

// Creates folder mode 0700 when missing and checks that it is a real folder (not a
// symlink), owned by the effective user and closed to group and others.
bool EnsurePrivateFolder(const std::filesystem::path& folder, std::error_code& error);

}  // namespace platform
