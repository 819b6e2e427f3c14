// Multi-valued strings and the store's map of named properties, as the node database reader
// reads them.
#include "mail/ndb/named_properties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/ndb/message_object.h"
#include "mail/ndb/property_types.h"
#include "tests/mail/ndb/written_mailbox.h"

namespace {

using ndb::Bytes;

// Going by the cases, the value is a 4-byte little-endian count followed by one 4-byte offset per
// value, counted from the start of the bytes. Each value runs to the next offset, or to the end.
// With count 2 and offsets 12 and 16, "hi" comes from bytes 12 to 15 and the second value from
// byte 16 onwards.
TEST(NdbMultipleStrings, DecodesEachValueAndRefusesOffsetsBeyondTheBytes) {
  struct Case {
    uint16_t type;
    Bytes stored;
    std::vector<std::string> values;
  };
  // Empty bytes and a zero count both give no values. The 8-bit case is converted with code page
  // 1252 into UTF-8, and its ending zero is not kept.
  const Case cases[] = {
      {ndb::kTypeMultipleUnicode, {}, {}},
      {ndb::kTypeMultipleUnicode, {0, 0, 0, 0}, {}},
      {ndb::kTypeMultipleUnicode, {2, 0, 0, 0, 12, 0, 0, 0, 16, 0, 0, 0, 'h', 0, 'i', 0, 0x16, 0x04},
       {"hi", "\xD0\x96"}},
      {ndb::kTypeMultipleUnicode, {2, 0, 0, 0, 12, 0, 0, 0, 12, 0, 0, 0, 'x', 0}, {"", "x"}},  // an empty value
      {ndb::kTypeMultipleString8, {1, 0, 0, 0, 8, 0, 0, 0, 'n', 0xE9, 0}, {"n\xC3\xA9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ndb::DecodeMultipleStrings(c.type, c.stored, 1252), c.values);
  // Each of these raises FormatError. The last gives a count of 0xFFFFFFFF with no offsets behind
  // it.
  const Bytes damaged[] = {
      {1, 0},                                                  // shorter than the count
      {3, 0, 0, 0, 16, 0, 0, 0},                               // more offsets than bytes
      {1, 0, 0, 0, 10, 0, 0, 0, 'x'},                          // an offset past the end
      {1, 0, 0, 0, 4, 0, 0, 0, 'x', 0},                        // an offset into the offsets
      {2, 0, 0, 0, 14, 0, 0, 0, 12, 0, 0, 0, 'a', 0, 'b', 0},  // offsets that go back
      {0xFF, 0xFF, 0xFF, 0xFF},
  };
  for (const Bytes& bytes : damaged) {
    EXPECT_THROW(ndb::DecodeMultipleStrings(ndb::kTypeMultipleUnicode, bytes, 1252), ndb::FormatError);
  }
}

// The categories are stored under a named property. Its name maps to an id of at least 0x8000, and
// the lookup takes only the exact name: a shorter name or a different case finds nothing.
TEST(NdbNamedProperties, FindsTheCategoriesNameAndReadsItsValues) {
  pstwriter::MailMessage message;
  message.subject = "sorted";
  message.categories = {"Blue", "Зелёный"};
  const ndbtest::WrittenMailbox mailbox([&message](pstwriter::MailboxWriter& writer) {
    writer.AddMessage(writer.AddFolder(writer.TopOfFolders(), "Inbox"), message);
  });
  std::string error;
  const std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(mailbox.path(), error);
  ASSERT_NE(file, nullptr) << error;
  const std::optional<uint16_t> categories = ndb::FindPublicStringProperty(*file, u"Keywords");
  ASSERT_TRUE(categories);
  EXPECT_GE(*categories, 0x8000);
  EXPECT_FALSE(ndb::FindPublicStringProperty(*file, u"Keyword"));
  EXPECT_FALSE(ndb::FindPublicStringProperty(*file, u"keywords"));
  const std::vector<ndb::NodeEntry> nodes = ndbtest::MessageNodes(*file);
  ASSERT_EQ(nodes.size(), 1u);
  const ndb::MessageObject read(*file, nodes.front());
  EXPECT_EQ(read.Properties().Strings(*categories), (std::vector<std::string>{"Blue", "Зелёный"}));
  EXPECT_FALSE(read.Properties().Strings(0x0037));  // a single string is not a multi-valued one
}

}  // namespace
