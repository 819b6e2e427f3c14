// The messages whose nodes were lost but whose blocks survive: property contexts with a
// message class among the blocks of the file that no node refers to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mail/ndb/ndb_file.h"

namespace ndb {

struct UnreferencedMessages {
  uint32_t email = 0;  // by the message class, as ClassifyMessageClass tells it
  uint32_t other = 0;
};

// The values no node of the file refers to, through its data tree or its subnode tree (and
// its subnodes' trees), that are not part of such a value either and decode as a property
// context holding a message class, by class; associated items (hidden folder contents) are
// left out. A block that does not decode is skipped. Reads the whole block B-tree, then every
// internal block once, in file order (a long list cut into parts of the file, of
// `internalBlocksPerPart` internal blocks at least, that a few threads read side by side),
// looking on the way at the blocks those reads hold, then the first block of every unreferenced
// value not seen so: meant for a file that lost pages of the node B-tree.
constexpr size_t kInternalBlocksPerPart = 4096;
UnreferencedMessages FindUnreferencedMessages(const NdbFile& file,
                                              size_t internalBlocksPerPart = kInternalBlocksPerPart);

// Whether a range of node ids the file lost with pages of its node B-tree holds an id a
// message may have been given (kFirstMessageNid on): else no message was lost with them.
bool MessageIdsMayBeLost(const NdbFile& file);

}  // namespace ndb
