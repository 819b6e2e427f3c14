// Moves a file's bytes between disk and memory for the node database tests: a mailbox read
// whole, and a changed copy written back.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>

#include "mail/ndb/ndb_types.h"

namespace ndbtest {

inline ndb::Bytes ReadBytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ndb::Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytesTo(const std::filesystem::path& path, const ndb::Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace ndbtest
