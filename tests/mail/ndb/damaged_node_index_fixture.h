// The fixture of the tests of a damaged node index: mailboxes the PST writer makes in a scratch
// folder, damaged copies of them written there, the leaf page that lists a node or a message, and
// a folder's rows, export and conversion read back over the damage.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/export/attachment_export.h"
#include "mail/ndb/byte_source.h"
#include "mail/ndb/folder_tree.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/ndb_file.h"
#include "mail/ndb/tree_page.h"
#include "tests/mail/ndb/damaged_mailbox_checks.h"
#include "tests/mail/ndb/file_bytes.h"
#include "tests/mail/support/attachment_report_reader.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace ndbtest {

// The leaf page of a mailbox's node index that lists a node, found by a descent over its bytes,
// the parent's entry that leads to it, and the index's leaf pages in the order of the node ids
// they list.
class NodeLeafFinder {
 public:
  // `bytes` must outlive the finder.
  NodeLeafFinder(const ndb::NdbFile& file, const ndb::Bytes& bytes)
      : source_(ndb::MemorySource(bytes)),
        layout_(ndb::LayoutOf(file.Header().format)),
        root_(file.Header().nodeTreeRoot) {}

  uint64_t operator()(uint32_t nid) const {
    return ndb::LeafPageFor(*source_, layout_, root_, ndb::kPageTypeNodeTree, nid);
  }

  // The entry of the page above the leaf that lists a node which leads to that leaf.
  ndb::ParentEntryAt ParentOf(uint32_t nid) const {
    ndb::ParentEntryAt parent;
    ndb::LeafPageFor(*source_, layout_, root_, ndb::kPageTypeNodeTree, nid, &parent);
    return parent;
  }

  std::vector<uint64_t> LeavesInOrder() const {
    return ndb::LeafPagesInOrder(*source_, layout_, root_, ndb::kPageTypeNodeTree);
  }

 private:
  std::unique_ptr<ndb::ByteSource> source_;
  const ndb::FormatLayout& layout_;
  ndb::PageRef root_;
};

// A mailbox's bytes and the name a test's trace gives them.
struct NamedMailbox {
  const char* name;
  ndb::Bytes bytes;
};

// The leaf page of the node index that lists each message of `file`, by node id.
inline std::map<uint32_t, uint64_t> MessageLeaves(const ndb::NdbFile& file, const NodeLeafFinder& leafOf) {
  std::map<uint32_t, uint64_t> leaves;
  for (const ndb::NodeEntry& node : file.Nodes()) {
    if (ndb::NodeType(node.nid) == ndb::kNodeTypeNormalMessage) leaves[node.nid] = leafOf(node.nid);
  }
  return leaves;
}

// The messages of `messageLeaves` whose leaf page `chosen` accepts.
template <typename Chosen>
std::set<uint32_t> MessagesOn(const std::map<uint32_t, uint64_t>& messageLeaves, Chosen chosen) {
  std::set<uint32_t> messages;
  for (const auto& [nid, leaf] : messageLeaves) {
    if (chosen(leaf)) messages.insert(nid);
  }
  return messages;
}

// The dates of an export report's damaged rows by their subjects, every row kept.
inline std::multimap<std::string, std::string> DamagedRows(const testsupport::ReportFile& report) {
  std::multimap<std::string, std::string> rows;
  for (const testsupport::ReportRow& row : report.rows) {
    if (row.status == "damaged") rows.emplace(row.subject, row.date);
  }
  return rows;
}

// The subjects of `rows`, each once.
inline std::set<std::string> SubjectsOf(const std::multimap<std::string, std::string>& rows) {
  std::set<std::string> subjects;
  for (const auto& [subject, date] : rows) subjects.insert(subject);
  return subjects;
}

inline void ZeroBytes(ndb::Bytes& bytes, uint64_t from, uint64_t size) {
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), size, 0);
}

// Copies entry `source` of the node index's leaf at `leaf` in `intact` over entry `target` of
// that leaf in `bytes`; `seal` makes the leaf's checksum right.
inline void CopyLeafEntry(const ndb::Bytes& intact, ndb::Bytes& bytes, const ndb::FormatLayout& layout, uint64_t leaf,
                          unsigned source, unsigned target, bool seal) {
  const size_t entrySize = 4 * layout.width;
  std::copy_n(intact.begin() + static_cast<std::ptrdiff_t>(leaf + source * entrySize), entrySize,
              bytes.begin() + static_cast<std::ptrdiff_t>(leaf + target * entrySize));
  if (seal) ndb::StoreTreePageChecksum(&bytes[leaf], layout);
}

// Opens the mailbox at `path` as the window does, on the node database.
inline ::testing::AssertionResult OpenOnTheNodeDatabase(PstArchive& archive, const std::filesystem::path& path) {
  std::string error;
  if (!archive.Open(path, error, true)) return ::testing::AssertionFailure() << "open failed: " << error;
  if (archive.nodeDatabase == nullptr) return ::testing::AssertionFailure() << "opened without the node database";
  return ::testing::AssertionSuccess();
}

// Reads the folder whole or a page at a time as the window does; the node ids of its rows.
inline std::set<uint32_t> ReadRows(PstArchive& archive, int32_t folder, bool whole) {
  std::string error;
  if (whole) {
    EXPECT_TRUE(archive.LoadAllFolderMessages(folder, error)) << error;
  } else {
    for (int32_t pageRows = 100; !archive.IsFolderFullyLoaded(folder); pageRows = 2000) {
      const int32_t start = archive.GetLoadedMessageCount(folder);
      std::vector<brantic::PstMessageInfo> page;
      int32_t next = start;
      EXPECT_TRUE(archive.LoadMessagePage(folder, start, pageRows, next, page, error, true)) << error;
      archive.AppendMessagePage(folder, std::move(page), next);
      if (next <= start) break;
    }
  }
  std::set<uint32_t> identifiers;
  for (int32_t index : archive.GetFolderMessageIndices(folder)) {
    identifiers.insert(archive.messages[static_cast<size_t>(index)].identifier);
  }
  return identifiers;
}

class DamagedNodeIndex : public ::testing::Test {
 protected:
  // The messages of the large folder that the page tests damage.
  static constexpr uint64_t kFolderMessages = 2200;

  static void SetUpTestSuite() { runtime_ = new testsupport::ScratchRuntimeFolder(); }
  static void TearDownTestSuite() {
    delete intact_;
    delete runtime_;
    intact_ = nullptr;
    runtime_ = nullptr;
  }

  // The bytes of a mailbox generated by `recipe`.
  static ndb::Bytes Generated(const std::string& name, const pstwriter::GeneratorRecipe& recipe) {
    const std::filesystem::path path = runtime_->path() / name;
    pstwriter::WriteGeneratedMailbox(path, recipe);
    return ReadBytesOf(path);
  }

  // The bytes of a mailbox of one folder of kFolderMessages messages, generated once a suite.
  static const ndb::Bytes& LargeFolderBytes() {
    if (intact_ == nullptr) {
      intact_ = new ndb::Bytes(Generated("intact.pst", {29, 1, kFolderMessages, 0, 0, false, false}));
    }
    return *intact_;
  }

  // The node database read from `bytes` in place; null, with the refusal reported, when it
  // does not open.
  static std::unique_ptr<ndb::NdbFile> OpenInPlace(const ndb::Bytes& bytes) {
    std::string refusal;
    std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(ndb::MemorySource(bytes), refusal);
    EXPECT_TRUE(file) << refusal;
    return file;
  }

  // The large folder's intact file and its messages by node id.
  struct Folder {
    std::unique_ptr<ndb::NdbFile> file;
    std::vector<uint32_t> messages;
  };
  static Folder IntactFolder() {
    Folder folder;
    folder.file = OpenInPlace(LargeFolderBytes());
    for (const ndb::NodeEntry& node : folder.file->Nodes()) {
      if (ndb::NodeType(node.nid) == ndb::kNodeTypeNormalMessage) folder.messages.push_back(node.nid);
    }
    return folder;
  }

  static std::filesystem::path Write(const ndb::Bytes& bytes, const std::string& name) {
    const std::filesystem::path path = runtime_->path() / name;
    WriteBytesTo(path, bytes);
    return path;
  }

  // Writes a copy of `bytes` changed by `change`; its path.
  template <typename Change>
  static std::filesystem::path WriteChanged(const ndb::Bytes& bytes, const Change& change, const std::string& name) {
    ndb::Bytes changed = bytes;
    change(changed);
    return Write(changed, name);
  }

  // Writes a copy of `bytes` with `size` bytes zeroed at each of `offsets`; its path.
  static std::filesystem::path WriteZeroed(const ndb::Bytes& bytes, const std::set<uint64_t>& offsets, uint64_t size,
                                           const std::string& name) {
    ndb::Bytes damaged = bytes;
    for (const uint64_t offset : offsets) ZeroBytes(damaged, offset, size);
    return Write(damaged, name);
  }

  // The report of an export of the folder into a fresh destination of that name.
  static testsupport::ReportFile ExportReport(PstArchive& archive, int32_t folder, const std::string& name) {
    const std::filesystem::path destination = runtime_->path() / name;
    std::filesystem::remove_all(destination);
    ExtractPstAttachments(archive, destination, PwxExportOptions{}, {{folder, {}}});
    return testsupport::ReadAttachmentReport(destination);
  }

  // A conversion's manifest pass over every folder of the mailbox at `path`, with its data in a
  // folder of that name; the file must open, and the library is never asked. The file is kept
  // for further reads.
  struct Conversion {
    std::unique_ptr<ndb::NdbFile> file;
    testsupport::ManifestRun run;
  };
  static Conversion ConvertWithoutTheLibrary(const std::filesystem::path& path, const std::string& dataFolder) {
    Conversion conversion;
    std::string error;
    conversion.file = ndb::NdbFile::Open(path, error);
    EXPECT_NE(conversion.file, nullptr) << error;
    if (conversion.file == nullptr) return conversion;
    const ndb::NdbFile& file = *conversion.file;
    conversion.run =
        testsupport::WriteManifestWithoutTheLibrary(file, ndb::ListFolderTree(file), runtime_->path() / dataFolder);
    EXPECT_EQ(conversion.run.libraryAsked, 0);
    return conversion;
  }

  static inline testsupport::ScratchRuntimeFolder* runtime_ = nullptr;
  static inline ndb::Bytes* intact_ = nullptr;
};

}  // namespace ndbtest
