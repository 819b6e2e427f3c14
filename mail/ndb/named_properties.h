// The store's map of named properties (its name-to-id map node): which property identifier a
// name was given in this file.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "mail/ndb/ndb_file.h"

namespace ndb {

// The identifier the string name `name` of the public-strings property set has in `file`
// ("Keywords", the categories, for one); nullopt when the file maps no such name or has no map.
// Raises FormatError when the map is damaged.
std::optional<uint16_t> FindPublicStringProperty(const NdbFile& file, std::u16string_view name);

}  // namespace ndb
