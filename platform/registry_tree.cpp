/*
 * Keeps every key in one map under a folded path. Lookups then ignore ASCII case, and all the keys
 * below a key form one contiguous range right after it. The root is stored under the empty folded
 * path, which sorts first, and DeleteKey refuses to remove it, so keys_.begin() is the root. Each
 * key's values sit in a vector that is searched linearly without regard to ASCII case. Names and
 * paths are checked by the free functions, not by the tree methods.
 */
#include "platform/registry_tree.h"

#include <algorithm>

#include "platform/text.h"

namespace platform {
namespace {

// '\x01' sorts below every character a valid key name may contain. Kept as "\" (0x5C), the key "a
// b" (space 0x20) would sort between "a" and "a\b" and split the keys under "a"; folded, "a\x01b"
// comes first.
constexpr char kFoldedSeparator = '\x01';
constexpr std::size_t kMaxKeyNameUnits = 255;

std::string FoldPath(std::string_view path) {
  std::string folded = AsciiLower(path);
  std::replace(folded.begin(), folded.end(), '\\', kFoldedSeparator);
  return folded;
}

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The folded prefix shared by every key below path.
std::string FoldedChildPrefix(std::string_view path) {
  return path.empty() ? std::string() : FoldPath(path) + kFoldedSeparator;
}

}  // namespace

const RegistryValue* RegistryKeyData::FindValue(std::string_view name) const {
  for (const auto& [valueName, value] : values) {
    if (EqualsIgnoreAsciiCase(valueName, name)) return &value;
  }
  return nullptr;
}

void RegistryKeyData::SetValue(std::string_view name, RegistryValue value) {
  for (auto& [valueName, existing] : values) {
    if (EqualsIgnoreAsciiCase(valueName, name)) {
      // A match keeps its stored spelling and its place in the list; only the value is replaced.
      existing = std::move(value);
      return;
    }
  }
  values.emplace_back(std::string(name), std::move(value));
}

bool RegistryKeyData::DeleteValue(std::string_view name) {
  const auto found = std::find_if(values.begin(), values.end(), [&](const auto& entry) {
    return EqualsIgnoreAsciiCase(entry.first, name);
  });
  if (found == values.end()) return false;
  values.erase(found);
  return true;
}

bool IsValidKeyName(std::string_view name) {
  return !name.empty() && name.find('\\') == std::string_view::npos && !HasControlCharacter(name) &&
         Utf16UnitCount(name) <= kMaxKeyNameUnits;
}

bool IsValidValueName(std::string_view name) { return !HasControlCharacter(name); }

bool IsValidKeyPath(std::string_view path) {
  if (path.empty()) return true;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('\\', start);
    // When end is npos, substr takes the rest of the path. An empty name, from a leading, trailing
    // or doubled "\", fails the whole path.
    if (!IsValidKeyName(path.substr(start, end - start))) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::string JoinKeyPath(std::string_view base, std::string_view relative) {
  if (base.empty()) return std::string(relative);
  if (relative.empty()) return std::string(base);
  std::string joined(base);
  joined += '\\';
  joined += relative;
  return joined;
}

RegistryTree::RegistryTree() { keys_.emplace(std::string(), RegistryKeyData{}); }

const RegistryKeyData* RegistryTree::FindKey(std::string_view path) const {
  const auto found = keys_.find(FoldPath(path));
  return found == keys_.end() ? nullptr : &found->second;
}

RegistryKeyData* RegistryTree::FindKey(std::string_view path) {
  const auto found = keys_.find(FoldPath(path));
  return found == keys_.end() ? nullptr : &found->second;
}

RegistryKeyData& RegistryTree::CreateKey(std::string_view path, bool& created) {
  created = false;
  // For "A\B" the loop visits the prefixes "A" and then "A\B". Each missing one is inserted with
  // the spelling given, while existing ancestors keep their own spelling. created is overwritten
  // at every step, so it reports only the last one. An empty path returns the root with created
  // false.
  RegistryKeyData* key = &keys_.begin()->second;
  std::size_t end = 0;
  while (end < path.size()) {
    end = path.find('\\', end + 1);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view prefix = path.substr(0, end);
    const auto [entry, inserted] = keys_.try_emplace(FoldPath(prefix));
    if (inserted) entry->second.path = std::string(prefix);
    created = inserted;
    key = &entry->second;
  }
  return *key;
}

bool RegistryTree::DeleteKey(std::string_view path) {
  if (path.empty()) return false;
  const auto found = keys_.find(FoldPath(path));
  if (found == keys_.end()) return false;
  // The range runs from the key through every following key that starts with its folded path and
  // the separator. Deleting "a" removes "a", "a\b" and "a\b\c" but stops before "ab".
  const std::string prefix = FoldedChildPrefix(path);
  auto last = std::next(found);
  while (last != keys_.end() && last->first.starts_with(prefix)) ++last;
  keys_.erase(found, last);
  return true;
}

std::vector<std::string> RegistryTree::SubKeyNames(std::string_view path) const {
  std::vector<std::string> names;
  const std::string prefix = FoldedChildPrefix(path);
  for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix); ++it) {
    const std::string_view rest = std::string_view(it->first).substr(prefix.size());
    // An empty rest is the key at path itself, and a rest that contains the separator lies deeper
    // than one level.
    if (rest.empty() || rest.find(kFoldedSeparator) != std::string_view::npos) continue;
    // Folding keeps the byte length, so the last rest.size() bytes of the stored path are the
    // child's own spelling. Under "software\x01", the rest "foo" of "Software\Foo" gives the name
    // "Foo".
    names.push_back(it->second.path.substr(it->second.path.size() - rest.size()));
  }
  return names;
}

bool RegistryTree::operator==(const RegistryTree& other) const {
  // Spelling and value order count as well, so trees that differ only in a path's case or in the
  // order of values are unequal.
  return std::equal(keys_.begin(), keys_.end(), other.keys_.begin(), other.keys_.end(),
                    [](const auto& a, const auto& b) {
                      return a.first == b.first && a.second.path == b.second.path &&
                             a.second.values == b.second.values;
                    });
}

}  // namespace platform
