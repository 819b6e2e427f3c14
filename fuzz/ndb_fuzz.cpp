// libFuzzer target for the node database reader: opens the input as a mailbox, lists its
// folder tree and reads every node's data and subnodes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "mail/ndb/folder_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string refusal;
  auto file = ndb::NdbFile::Open(ndb::MemorySource(std::span(data, size)), refusal);
  if (!file) return 0;
  try {
    ndb::ListFolderTree(*file);
  } catch (const ndb::FormatError&) {
  }
  for (const ndb::NodeEntry& node : file->Nodes()) {
    try {
      file->ReadData(node.dataBid);
      file->ReadSubnodes(node.subnodeBid);
    } catch (const ndb::FormatError&) {
    }
  }
  return 0;
}
