// HKEY_CURRENT_USER of this system: one per-user file in the text format of a registry
// export (platform/registry_text.h), by default $XDG_CONFIG_HOME/kestrelvan/registry.reg.
//
// Every change reads the file, changes the one thing and writes the file back whole under an
// in-process mutex and an flock on the file, through a flushed temporary file renamed over
// the old one; values written by other threads or processes are kept. Reads take no lock.
// Names and texts are wide strings; the file holds them as UTF-8.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_tree.h"
#include "platform/registry_value.h"

namespace platform {

enum class RegistryStatus {
  Ok,
  NotFound,         // no such key or value
  InvalidArgument,  // a name the registry cannot hold, or the root given to delete
  IoError,          // the file could not be read or written
};

class RegistryStore {
 public:
  explicit RegistryStore(std::filesystem::path file);
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  const std::filesystem::path& File() const { return file_; }

  // The file's keys and values as they stand; a missing file is an empty registry.
  RegistryStatus Read(RegistryTree& tree) const;
  // Runs change on the current content and writes the result back when change returns Ok
  // and the tree differs; returns change's status or IoError.
  RegistryStatus Update(const std::function<RegistryStatus(RegistryTree&)>& change);

 private:
  std::filesystem::path file_;
  std::mutex writeMutex_;
};

// $XDG_CONFIG_HOME/kestrelvan/registry.reg (default ~/.config).
std::filesystem::path DefaultRegistryFile();
// The process's store on DefaultRegistryFile(), made on first use and never destroyed.
RegistryStore& CurrentUserRegistry();

// A key of a store, named by its path. It stays usable after the key has been deleted;
// operations on it then report NotFound.
class RegistryKey {
 public:
  RegistryKey() = default;
  // HKEY_CURRENT_USER itself, which always exists.
  static RegistryKey Root(RegistryStore& store);

  bool IsOpen() const { return store_ != nullptr; }
  // The path below the root, "\" between key names.
  std::wstring Path() const;

  // subPath is relative ("Software\\kestrelvan\\PWX"); empty names this key again.
  RegistryStatus OpenSubKey(std::wstring_view subPath, RegistryKey& key) const;
  // Opens the key, creating it and its missing parents; created tells whether it was new.
  RegistryStatus CreateSubKey(std::wstring_view subPath, RegistryKey& key, bool* created = nullptr) const;
  // Deletes the sub-key with every key and value below it.
  RegistryStatus DeleteSubKey(std::wstring_view subPath) const;

  // The empty name is the default value ("@" in the file).
  RegistryStatus QueryValue(std::wstring_view name, RegistryValue& value) const;
  RegistryStatus SetValue(std::wstring_view name, const RegistryValue& value) const;
  RegistryStatus DeleteValue(std::wstring_view name) const;

  // Value names in the order they were first set; sub-key names ordered by name.
  RegistryStatus EnumValueNames(std::vector<std::wstring>& names) const;
  RegistryStatus EnumSubKeyNames(std::vector<std::wstring>& names) const;

 private:
  RegistryKey(RegistryStore* store, std::string path) : store_(store), path_(std::move(path)) {}
  // This key's data in a tree read from the store; NotFound when the key is gone.
  RegistryStatus ReadKey(RegistryTree& tree, const RegistryKeyData*& key) const;

  RegistryStore* store_ = nullptr;
  std::string path_;  // UTF-8
};

}  // namespace platform
