// A mailbox the PST writer makes in a scratch folder for a suite of node database tests, with
// its bytes (to damage copies of) and its message nodes.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "mail/ndb/ndb_file.h"
#include "tests/mail/ndb/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tools/pst_writer/mailbox_writer.h"

namespace ndbtest {

class WrittenMailbox {
 public:
  // `fill` adds the folders and messages; the file is then finished and read back.
  explicit WrittenMailbox(const std::function<void(pstwriter::MailboxWriter&)>& fill)
      : path_(scratch_.path() / "messages.pst") {
    pstwriter::MailboxWriter writer(path_, "Store", pstwriter::StoreKey{7});
    fill(writer);
    writer.Finish();
    bytes_ = ReadBytesOf(path_);
  }

  const std::filesystem::path& path() const { return path_; }
  const ndb::Bytes& bytes() const { return bytes_; }

 private:
  testsupport::ScratchFolder scratch_;
  std::filesystem::path path_;
  ndb::Bytes bytes_;
};

// The normal message nodes in node-id order.
inline std::vector<ndb::NodeEntry> MessageNodes(const ndb::NdbFile& file) {
  std::vector<ndb::NodeEntry> messages;
  for (const ndb::NodeEntry& node : file.Nodes()) {
    if (ndb::NodeType(node.nid) == ndb::kNodeTypeNormalMessage) messages.push_back(node);
  }
  return messages;
}

}  // namespace ndbtest
