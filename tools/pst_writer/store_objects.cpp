// The message store object and the name-to-id map of MailboxWriter.
#include "tools/pst_writer/ltp_contexts.h"
#include "tools/pst_writer/mailbox_writer.h"
#include "tools/pst_writer/message_node.h"
#include "tools/pst_writer/pst_checksum.h"

namespace pstwriter {
namespace {

constexpr uint32_t kMessageStoreNid = 0x21;
constexpr uint32_t kNameToIdMapNid = 0x61;
constexpr uint32_t kSearchManagementQueueNid = 0x1E1;
constexpr uint32_t kSearchActivityListNid = 0x201;
// Each name record also goes into bucket (hashSource XOR guid word) mod 251. For example, 0x820D
// with GUID index 3 has guid word 6; 0x820B = 33291, and 33291 mod 251 = 159, so the record is
// stored in property 0x109F.
constexpr uint32_t kNameBucketCount = 251;
constexpr uint32_t kValidFolderMask = 0x89;  // top of folders, deleted items, search root

// Named properties every store here maps: the appointment start and end (numeric, in the
// appointment property set) and the public "Keywords" string name.
constexpr uint8_t kAppointmentSet[16] = {0x02, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint16_t kGuidIndexPublicStrings = 2;
constexpr uint16_t kGuidIndexFirstStream = 3;

// idOrOffset is the numeric name, or for a string name its byte offset in the names stream.
// propertyIndex is the property id minus 0x8000. hashSource is the numeric name itself, or the CRC
// of a string name.
struct NameEntry {
  uint32_t idOrOffset;
  uint16_t guidIndex;
  bool isString;
  uint16_t propertyIndex;
  uint32_t hashSource;
};

std::vector<Property> NameToIdMapProperties() {
  Bytes names;
  std::u16string keywords = u"Keywords";
  // A string name is stored as a 32-bit byte length followed by UTF-16LE units. "Keywords" has 8
  // units, so the length is 16 and it sits at offset 0.
  AppendU32(names, static_cast<uint32_t>(keywords.size() * 2));
  Bytes keywordBytes;
  for (char16_t unit : keywords) AppendU16(keywordBytes, unit);
  AppendBytes(names, keywordBytes);
  // The CRC covers only the name's UTF-16LE bytes, not its length prefix.
  uint32_t keywordCrc = PstCrc(keywordBytes.data(), keywordBytes.size());

  const NameEntry entries[] = {
      {0x820D, kGuidIndexFirstStream, false, kAppointmentStartProperty - 0x8000u, 0x820D},
      {0x820E, kGuidIndexFirstStream, false, kAppointmentEndProperty - 0x8000u, 0x820E},
      {0, kGuidIndexPublicStrings, true, kCategoriesProperty - 0x8000u, keywordCrc},
  };
  Bytes entryStream;
  std::vector<Bytes> buckets(kNameBucketCount);
  for (const NameEntry& entry : entries) {
    Bytes record;
    // The GUID index is shifted left one bit and the low bit marks a string name. The
    // public-strings entry therefore gets 2 << 1 | 1 = 5.
    uint16_t guidWord = static_cast<uint16_t>(entry.guidIndex << 1 | (entry.isString ? 1 : 0));
    AppendU32(record, entry.idOrOffset);
    AppendU16(record, guidWord);
    AppendU16(record, entry.propertyIndex);
    AppendBytes(entryStream, record);
    // Each record is written twice: once in the full entry stream and once in its hash bucket.
    AppendBytes(buckets[(entry.hashSource ^ guidWord) % kNameBucketCount], record);
  }
  std::vector<Property> properties;
  properties.push_back(Int32Property(0x0001, kNameBucketCount));
  properties.push_back(BinaryProperty(0x0002, kAppointmentSet));
  properties.push_back(BinaryProperty(0x0003, entryStream));
  properties.push_back(BinaryProperty(0x0004, names));
  for (uint32_t i = 0; i < kNameBucketCount; ++i) {
    // Empty buckets get no property, so only the buckets used appear.
    if (!buckets[i].empty()) properties.push_back(BinaryProperty(static_cast<uint16_t>(0x1000 + i), buckets[i]));
  }
  return properties;
}

}  // namespace

// The entry ID is four zero bytes, the store key and the node id; the reserve of 24 fits a 16-byte
// key.
Bytes MailboxWriter::EntryId(uint32_t nid) const {
  Bytes id;
  id.reserve(24);
  AppendU32(id, 0);
  AppendBytes(id, key_);
  AppendU32(id, nid);
  return id;
}

void MailboxWriter::WriteStoreObjects() {
  std::vector<Property> store;
  store.push_back(BinaryProperty(0x0FF9, key_));
  store.push_back(StringProperty(0x3001, storeName_));
  store.push_back(Int32Property(0x35DF, kValidFolderMask));
  store.push_back(BinaryProperty(0x35E0, EntryId(folders_[TopOfFolders()].nid)));
  store.push_back(BinaryProperty(0x35E3, EntryId(folders_[DeletedItems()].nid)));
  store.push_back(BinaryProperty(0x35E7, EntryId(folders_[3].nid)));
  store.push_back(Int32Property(0x67FF, 0));
  SubnodeList storeSubnodes;
  // BuildPropertyContext fills storeSubnodes, which are then written as the node's subnode tree
  // next to its data blocks.
  std::vector<Bytes> pages = BuildPropertyContext(ndb_, store, storeSubnodes);
  ndb_.AddNode({kMessageStoreNid, ndb_.WriteBlocks(pages),
                ndb_.WriteSubnodeTree(storeSubnodes.entries()), 0});

  SubnodeList mapSubnodes;
  pages = BuildPropertyContext(ndb_, NameToIdMapProperties(), mapSubnodes);
  ndb_.AddNode({kNameToIdMapNid, ndb_.WriteBlocks(pages),
                ndb_.WriteSubnodeTree(mapSubnodes.entries()), 0});

  // The search management queue gets no data block, while the search activity list gets one empty
  // block.
  ndb_.AddNode({kSearchManagementQueueNid, 0, 0, 0});
  ndb_.AddNode({kSearchActivityListNid, ndb_.WriteBlock({}), 0, 0});
}

}  // namespace pstwriter
