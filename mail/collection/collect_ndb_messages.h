// The collection's records read over the node database, in the order and form of the
// library's walk.
#pragma once

#include <vector>

#include "mail/collection/collected_message.h"
#include "mail/ndb/ndb_file.h"

namespace brantic {

// Appends one record per e-mail from the start folder down, a folder's items before its
// sub-folders. Raises ndb::FormatError or ndb::UnsupportedValue when the node database
// cannot read the file; `records` is then incomplete.
void CollectNodeDatabaseMessages(const ndb::NdbFile& file, std::vector<CollectedMessage>& records);

}  // namespace brantic
