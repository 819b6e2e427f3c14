// The message a row names, read from the node database when the archive has one.
#include <new>

#include "mail/archive/pst_archive.h"
#include "mail/ndb/message_object.h"

const ndb::NodeEntry* PstArchive::RowMessageNode(const brantic::PstMessageInfo& row) const {
  if (!nodeDatabase || row.sourceKind != brantic::kSourceSubMessage || row.identifier == 0 ||
      !IsValidFolderIndex(row.folderIndex) || folders[row.folderIndex].isVirtual) {
    return nullptr;
  }
  const ndb::NodeEntry* node = nodeDatabase->FindNode(row.identifier);
  if (!node || ndb::NodeType(node->nid) != ndb::kNodeTypeNormalMessage ||
      node->parentNid != folders[row.folderIndex].identifier) {
    return nullptr;
  }
  return node;
}

std::optional<ndb::MessageBodies> PstArchive::ReadNodeDatabaseBodies(
    const brantic::PstMessageInfo& row) const {
  const ndb::NodeEntry* node = RowMessageNode(row);
  if (!node) return std::nullopt;
  try {
    return ndb::MessageObject(*nodeDatabase, *node).Bodies();
  } catch (const ndb::FormatError&) {
  } catch (const ndb::UnsupportedValue&) {
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}
