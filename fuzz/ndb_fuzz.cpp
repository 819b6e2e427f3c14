// libFuzzer target for the node database reader: opens the input as a mailbox, lists its
// folder tree and its map of named properties, looks for messages among the blocks no node
// refers to, reads every node's data and subnodes, and walks
// every message with its string and multi-valued string properties (8-bit ones in the code
// page it names), bodies, recipients with their display names,
// attachments, their data (whole and streamed in runs) and attached messages. Every read goes
// through a held run cache whose run size follows the input's size. The seeds hold both page
// layouts and 8-bit strings.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "mail/ndb/folder_tree.h"
#include "mail/ndb/message_object.h"
#include "mail/ndb/named_properties.h"
#include "mail/ndb/run_cached_source.h"
#include "mail/ndb/unreferenced_messages.h"

namespace {

// Attached messages are entered two levels deep: a crafted file can name one object from
// many rows, and the walk must stay short.
constexpr int kWalkDepth = 2;

// Small runs and few of them, so that reads cross runs and evict them.
constexpr size_t kRunCount = 3;
size_t RunBytesFor(size_t inputSize) { return size_t{256} << (inputSize % 9); }

// Reads through a source the target keeps, so that the cache outlives a refused open.
class BorrowedSource : public ndb::ByteSource {
 public:
  explicit BorrowedSource(const ndb::ByteSource& inner) : inner_(inner) {}
  uint64_t Size() const override { return inner_.Size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) const override {
    return inner_.ReadAt(offset, out);
  }

 private:
  const ndb::ByteSource& inner_;
};

// Keeps the run cache held while the walk reads.
class HeldRuns {
 public:
  explicit HeldRuns(const ndb::RunCachedSource& runs) : runs_(runs) { runs_.Hold(); }
  ~HeldRuns() { runs_.Release(); }
  HeldRuns(const HeldRuns&) = delete;
  HeldRuns& operator=(const HeldRuns&) = delete;

 private:
  const ndb::RunCachedSource& runs_;
};

void ReadStrings(const ndb::PropertyContext& properties) {
  for (const ndb::PropertyEntry& entry : properties.Entries()) {
    try {
      properties.String(entry.id);
      properties.Strings(entry.id);
    } catch (const ndb::FormatError&) {
    } catch (const ndb::UnsupportedValue&) {
    }
  }
}

void WalkMessage(const ndb::MessageObject& message, int depth) {
  ReadStrings(message.Properties());
  message.RowFields();
  message.ShownBodies();
  message.Recipients(true);
  message.AttachmentCount();
  for (const ndb::AttachmentSummary& attachment : message.Attachments()) {
    try {
      message.AttachmentData(attachment);
      message.StreamAttachmentData(attachment, [](std::span<const std::uint8_t>) {});
      if (attachment.IsAttachedMessage() && depth < kWalkDepth) {
        WalkMessage(message.AttachedMessage(attachment), depth + 1);
      }
    } catch (const ndb::FormatError&) {
    } catch (const ndb::UnsupportedValue&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string refusal;
  const ndb::RunCachedSource runs(ndb::MemorySource(std::span(data, size)), RunBytesFor(size),
                                  kRunCount);
  const HeldRuns held(runs);
  auto file = ndb::NdbFile::Open(std::make_unique<BorrowedSource>(runs), refusal);
  if (!file) return 0;
  try {
    ndb::ListFolderTree(*file);
  } catch (const ndb::FormatError&) {
  } catch (const ndb::UnsupportedValue&) {
  }
  ndb::FindUnreferencedMessages(*file);
  try {
    ndb::FindPublicStringProperty(*file, u"Keywords");
  } catch (const ndb::FormatError&) {
  } catch (const ndb::UnsupportedValue&) {
  }
  for (const ndb::NodeEntry& node : file->Nodes()) {
    try {
      file->ReadData(node.dataBid);
      file->ReadSubnodes(node.subnodeBid);
      if (ndb::NodeType(node.nid) == ndb::kNodeTypeNormalMessage) {
        WalkMessage(ndb::MessageObject(*file, node), 0);
      }
    } catch (const ndb::FormatError&) {
    } catch (const ndb::UnsupportedValue&) {
    }
  }
  return 0;
}
