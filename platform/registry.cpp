/*
 * Implements a registry as a text file: RegistryStore holds the file path and a write mutex, and
 * RegistryKey holds a store pointer and a UTF-8 key path. Each query reads and parses the whole
 * file afresh and keeps no cache. Each change goes through Update, which parses the current
 * content, applies a callback to a copy and formats the copy back only when it differs. Wide names
 * are converted to UTF-8 at every call, so keys carry no state beyond their path.
 */
#include "platform/registry.h"

#include "platform/locked_file_update.h"
#include "platform/never_destroyed.h"
#include "platform/registry_text.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace platform {
namespace {

std::vector<std::wstring> ToWide(const std::vector<std::string>& names) {
  std::vector<std::wstring> wide;
  wide.reserve(names.size());
  for (const auto& name : names) wide.push_back(Utf8ToWide(name));
  return wide;
}

}  // namespace

RegistryStore::RegistryStore(std::filesystem::path file) : file_(std::move(file)) {}

RegistryStatus RegistryStore::Read(RegistryTree& tree) const {
  std::string content;
  // A non-zero result from ReadWholeFile is reported as IoError, and tree is left unchanged.
  if (ReadWholeFile(file_, content)) return RegistryStatus::IoError;
  tree = ParseRegistryText(content);
  return RegistryStatus::Ok;
}

RegistryStatus RegistryStore::Update(const std::function<RegistryStatus(RegistryTree&)>& change) {
  // The mutex orders writers within this process; UpdateFileLocked covers other processes.
  std::lock_guard lock(writeMutex_);
  RegistryStatus status = RegistryStatus::Ok;
  // The callback can return only new text or none, so change's status is carried out through the
  // captured status variable.
  const std::error_code error = UpdateFileLocked(file_, [&](const std::string& content) -> std::optional<std::string> {
    const RegistryTree before = ParseRegistryText(content);
    RegistryTree after = before;
    status = change(after);
    // A failed change or an unchanged tree hands back no text. For example, CreateSubKey on a key
    // that already exists produces no new text.
    if (status != RegistryStatus::Ok || after == before) return std::nullopt;
    return FormatRegistryText(after);
  });
  // An I/O error outranks change's status. Otherwise change's status is returned, including
  // NotFound when nothing was written.
  return error ? RegistryStatus::IoError : status;
}

std::filesystem::path DefaultRegistryFile() { return ConfigFolder() / "kestrelvan" / "registry.reg"; }

RegistryStore& CurrentUserRegistry() {
  // A function-local static is constructed once, even if threads race on the first call.
  static NeverDestroyed<RegistryStore> store(DefaultRegistryFile());
  return *store;
}

// The empty path names the root.
RegistryKey RegistryKey::Root(RegistryStore& store) { return RegistryKey(&store, std::string()); }

std::wstring RegistryKey::Path() const { return Utf8ToWide(path_); }

RegistryStatus RegistryKey::ReadKey(RegistryTree& tree, const RegistryKeyData*& key) const {
  // A default-constructed key has no store and reports InvalidArgument.
  if (store_ == nullptr) return RegistryStatus::InvalidArgument;
  if (const auto status = store_->Read(tree); status != RegistryStatus::Ok) return status;
  // key points into tree, so callers keep tree alive for as long as they use key.
  key = tree.FindKey(path_);
  return key == nullptr ? RegistryStatus::NotFound : RegistryStatus::Ok;
}

RegistryStatus RegistryKey::OpenSubKey(std::wstring_view subPath, RegistryKey& key) const {
  const std::string relative = WideToUtf8(subPath);
  if (!IsValidKeyPath(relative)) return RegistryStatus::InvalidArgument;
  RegistryKey opened(store_, JoinKeyPath(path_, relative));
  RegistryTree tree;
  const RegistryKeyData* data = nullptr;
  // Reading the tree confirms the sub-key exists before key is replaced; on any failure key keeps
  // its old value.
  if (const auto status = opened.ReadKey(tree, data); status != RegistryStatus::Ok) return status;
  key = std::move(opened);
  return RegistryStatus::Ok;
}

RegistryStatus RegistryKey::CreateSubKey(std::wstring_view subPath, RegistryKey& key, bool* created) const {
  const std::string relative = WideToUtf8(subPath);
  if (store_ == nullptr || !IsValidKeyPath(relative)) return RegistryStatus::InvalidArgument;
  const std::string path = JoinKeyPath(path_, relative);
  bool isNew = false;
  // isNew is set inside the callback, and the callback always returns Ok, so only CreateKey's
  // change decides whether anything is written.
  const auto status = store_->Update([&](RegistryTree& tree) {
    tree.CreateKey(path, isNew);
    return RegistryStatus::Ok;
  });
  if (status != RegistryStatus::Ok) return status;
  // created is written only on success.
  if (created != nullptr) *created = isNew;
  key = RegistryKey(store_, path);
  return RegistryStatus::Ok;
}

RegistryStatus RegistryKey::DeleteSubKey(std::wstring_view subPath) const {
  const std::string relative = WideToUtf8(subPath);
  // An empty sub-path is rejected, so a key cannot delete itself or the root this way.
  if (store_ == nullptr || relative.empty() || !IsValidKeyPath(relative)) return RegistryStatus::InvalidArgument;
  const std::string path = JoinKeyPath(path_, relative);
  return store_->Update([&](RegistryTree& tree) {
    return tree.DeleteKey(path) ? RegistryStatus::Ok : RegistryStatus::NotFound;
  });
}

RegistryStatus RegistryKey::QueryValue(std::wstring_view name, RegistryValue& value) const {
  RegistryTree tree;
  const RegistryKeyData* key = nullptr;
  if (const auto status = ReadKey(tree, key); status != RegistryStatus::Ok) return status;
  const RegistryValue* found = key->FindValue(WideToUtf8(name));
  if (found == nullptr) return RegistryStatus::NotFound;
  value = *found;
  return RegistryStatus::Ok;
}

RegistryStatus RegistryKey::SetValue(std::wstring_view name, const RegistryValue& value) const {
  const std::string utf8Name = WideToUtf8(name);
  if (store_ == nullptr || !IsValidValueName(utf8Name)) return RegistryStatus::InvalidArgument;
  return store_->Update([&](RegistryTree& tree) {
    // SetValue never creates the key; a deleted key gives NotFound.
    RegistryKeyData* key = tree.FindKey(path_);
    if (key == nullptr) return RegistryStatus::NotFound;
    key->SetValue(utf8Name, value);
    return RegistryStatus::Ok;
  });
}

RegistryStatus RegistryKey::DeleteValue(std::wstring_view name) const {
  const std::string utf8Name = WideToUtf8(name);
  // No name check is made here: a name the registry cannot hold was never stored, so it ends up as
  // NotFound.
  if (store_ == nullptr) return RegistryStatus::InvalidArgument;
  return store_->Update([&](RegistryTree& tree) {
    RegistryKeyData* key = tree.FindKey(path_);
    return key != nullptr && key->DeleteValue(utf8Name) ? RegistryStatus::Ok : RegistryStatus::NotFound;
  });
}

RegistryStatus RegistryKey::EnumValueNames(std::vector<std::wstring>& names) const {
  RegistryTree tree;
  const RegistryKeyData* key = nullptr;
  if (const auto status = ReadKey(tree, key); status != RegistryStatus::Ok) return status;
  // names is cleared only after a successful read, so on failure it keeps its old contents.
  names.clear();
  // The order follows the iteration order of key->values.
  for (const auto& [name, value] : key->values) names.push_back(Utf8ToWide(name));
  return RegistryStatus::Ok;
}

RegistryStatus RegistryKey::EnumSubKeyNames(std::vector<std::wstring>& names) const {
  RegistryTree tree;
  const RegistryKeyData* key = nullptr;
  if (const auto status = ReadKey(tree, key); status != RegistryStatus::Ok) return status;
  names = ToWide(tree.SubKeyNames(path_));
  return RegistryStatus::Ok;
}

}  // namespace platform
