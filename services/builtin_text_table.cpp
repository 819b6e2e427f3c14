/*
 * Indexes a span of key/text rows in a hash map of views, so lookups copy no text. The two tables
 * are function-local statics built on their first call.
 */
#include "services/builtin_text_table.h"

namespace services {

BuiltinTextTable::BuiltinTextTable(std::span<const BuiltinText> rows) : rows_(rows) {
  index_.reserve(rows.size());
  // emplace keeps the first row when a key repeats.
  for (const BuiltinText& row : rows) index_.emplace(row.key, row.text);
}

std::optional<std::wstring_view> BuiltinTextTable::Find(std::wstring_view key) const {
  const auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  return found->second;
}

const BuiltinTextTable& ProgramTexts() {
  static const BuiltinTextTable table(ProgramTextRows());
  return table;
}

const BuiltinTextTable& GenericTexts() {
  static const BuiltinTextTable table(GenericTextRows());
  return table;
}

}  // namespace services
