// A constant table of built-in English texts by key, answered without copying.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace services {

struct BuiltinText {
  std::wstring_view key;
  std::wstring_view text;
};

class BuiltinTextTable {
 public:
  // rows must live as long as the table; each key stands once.
  explicit BuiltinTextTable(std::span<const BuiltinText> rows);

  // The text of key (letter case counts), pointing into the rows' storage.
  std::optional<std::wstring_view> Find(std::wstring_view key) const;
  std::span<const BuiltinText> rows() const { return rows_; }

 private:
  std::span<const BuiltinText> rows_;
  std::unordered_map<std::wstring_view, std::wstring_view> index_;
};

// The rows of the texts of this program's windows.
std::span<const BuiltinText> ProgramTextRows();
// The rows of the general texts: name, version, help links, the update dialog.
std::span<const BuiltinText> GenericTextRows();

// The tables over those rows, built on first use.
const BuiltinTextTable& ProgramTexts();
const BuiltinTextTable& GenericTexts();

}  // namespace services
