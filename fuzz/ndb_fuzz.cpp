// libFuzzer target for the node database reader: opens the input as a mailbox, lists its
// folder tree, reads every node's data and subnodes, and walks every message with its
// string properties (8-bit ones in the code page it names), bodies, recipients,
// attachments, their data (whole and streamed in runs) and attached messages. The seeds hold
// both page layouts and 8-bit strings.
#include <cstddef>
#include <cstdint>
#include <span>

#include "mail/ndb/folder_tree.h"
#include "mail/ndb/message_object.h"

namespace {

// Attached messages are entered two levels deep: a crafted file can name one object from
// many rows, and the walk must stay short.
constexpr int kWalkDepth = 2;

void ReadStrings(const ndb::PropertyContext& properties) {
  for (const ndb::PropertyEntry& entry : properties.Entries()) {
    try {
      properties.String(entry.id);
    } catch (const ndb::FormatError&) {
    } catch (const ndb::UnsupportedValue&) {
    }
  }
}

void WalkMessage(const ndb::MessageObject& message, int depth) {
  ReadStrings(message.Properties());
  message.RowFields();
  message.ShownBodies();
  message.Recipients();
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
  auto file = ndb::NdbFile::Open(ndb::MemorySource(std::span(data, size)), refusal);
  if (!file) return 0;
  try {
    ndb::ListFolderTree(*file);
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
