// The keys and values of the emulated HKEY_CURRENT_USER, held in memory. Paths are UTF-8,
// relative to the root, with "\" between key names; the empty path is the root. Key and
// value names compare without regard to ASCII case and keep the spelling they were made with.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry_value.h"

namespace platform {

struct RegistryKeyData {
  std::string path;
  // In the order they were first set; the empty name is the default value.
  std::vector<std::pair<std::string, RegistryValue>> values;

  const RegistryValue* FindValue(std::string_view name) const;
  void SetValue(std::string_view name, RegistryValue value);
  bool DeleteValue(std::string_view name);
};

// A key name is 1 to 255 UTF-16 units without "\" and without control characters.
bool IsValidKeyName(std::string_view name);
// A value name has no control characters (empty names the default value).
bool IsValidValueName(std::string_view name);
// A path is empty or valid key names joined by "\".
bool IsValidKeyPath(std::string_view path);
// Joins a key path and a relative path.
std::string JoinKeyPath(std::string_view base, std::string_view relative);

class RegistryTree {
 public:
  RegistryTree();

  const RegistryKeyData* FindKey(std::string_view path) const;
  RegistryKeyData* FindKey(std::string_view path);
  // Creates the key and its missing ancestors; created tells whether the key itself is new.
  RegistryKeyData& CreateKey(std::string_view path, bool& created);
  // Removes the key with everything below it. The root cannot be removed.
  bool DeleteKey(std::string_view path);
  // The names of the direct sub-keys, ordered without regard to ASCII case.
  std::vector<std::string> SubKeyNames(std::string_view path) const;

  // Every key, parents before their children, ordered without regard to ASCII case.
  const std::map<std::string, RegistryKeyData>& Keys() const { return keys_; }

  bool operator==(const RegistryTree& other) const;

 private:
  // Folded path: ASCII lower case with "\" as '\x01', so that a parent sorts before its
  // children and siblings sort by name.
  std::map<std::string, RegistryKeyData> keys_;
};

}  // namespace platform
