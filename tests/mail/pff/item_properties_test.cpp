/*
 * Drives the item property readers through a LibpffApi table of fake entry points that all read
 * and record one global FakeItem, which each test scripts before calling. The size-then-read
 * readers are checked for trimming trailing NULs, for refusing declared sizes beyond three times
 * the mailbox size or beyond what can be allocated, and for giving empty values on failure or a
 * missing entry point. Unicode strings are expected to come from the raw stored entry when the
 * library offers it, else from the library's own UTF-8. TearDown checks after every test that each
 * call began with a null error pointer and freed the error it got.
 */
#include "mail/pff/item_properties.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "mail/pff/libpff_loader.h"

namespace {

// What the fake library reports for the one item of a test.
struct FakeItem {
  // Returned by the size calls; 1 is success, while 0 and -1 are both used as failures.
  int sizeResult = 1;
  std::size_t declaredSize = 0;
  int readResult = 1;
  // A string shorter than declaredSize is a short read: the tail of the caller's buffer is left as
  // the caller prepared it.
  std::string bytes;  // copied into the caller's buffer, at most its size
  // Lets a test prove that a refused or failed size call stopped the reader before any read.
  int readCalls = 0;
  std::uint32_t propertyId = 0;
  // Start at -1 so a test can see that the reader passed 0.
  int recordSet = -1;
  int flags = -1;
  std::uint32_t identifier = 0;
  std::uint32_t parentIdentifier = 0;
  std::uint64_t filetime = 0;
  // Left empty, the raw entry call reports no value and the reader must fall back to the UTF-8
  // calls.
  std::optional<std::string> stored;  // the stored bytes of a Unicode string entry
  std::uint32_t askedType = 0;        // the value type the last entry-value call asked for
  // A failed identifier or date call still writes its value, so a reader returning 0 shows it
  // checked the result rather than the output.
  int valueResult = 1;  // result of the identifier and date calls, which write their value anyway
  // Error bookkeeping: every call gets a null error pointer, sets an error, and that error
  // must be freed.
  int dirtyErrorArguments = 0;
  int errorsSet = 0;
  int errorsFreed = 0;
};
// The fakes are plain function pointers with no context argument, so their shared state lives in
// this global, reset by SetUp.
FakeItem fake;
// Only an opaque handle for the readers to pass along; the fakes never read through it.
LibpffItem* const kItem = reinterpret_cast<LibpffItem*>(&fake);

// Every fake ends here: a non-null incoming error counts as dirty, then a non-null error is always
// set so that the reader must free it, and the scripted result is returned.
int Finish(LibpffError** error, int result) {
  if (*error != nullptr) ++fake.dirtyErrorArguments;
  *error = reinterpret_cast<LibpffError*>(&fake);
  ++fake.errorsSet;
  return result;
}

int Size(LibpffItem*, std::size_t* size, LibpffError** error) {
  *size = fake.declaredSize;
  return Finish(error, fake.sizeResult);
}

int Read(LibpffItem*, std::uint8_t* value, std::size_t size, LibpffError** error) {
  ++fake.readCalls;
  // Copies at most the buffer's size; with "short" and a declared size of 40, five bytes are
  // copied.
  std::memcpy(value, fake.bytes.data(), std::min(size, fake.bytes.size()));
  return Finish(error, fake.readResult);
}

int StringSize(LibpffItem* item, std::uint32_t propertyId, std::size_t* size, LibpffError** error) {
  fake.propertyId = propertyId;
  return Size(item, size, error);
}

int StringRead(LibpffItem* item, std::uint32_t propertyId, std::uint8_t* value, std::size_t size,
               LibpffError** error) {
  fake.propertyId = propertyId;
  return Read(item, value, size, error);
}

int Identifier(LibpffItem*, std::uint32_t* identifier, LibpffError** error) {
  *identifier = fake.identifier;
  return Finish(error, fake.valueResult);
}

int ParentIdentifier(LibpffItem*, std::uint32_t* identifier, LibpffError** error) {
  *identifier = fake.parentIdentifier;
  return Finish(error, fake.valueResult);
}

int Filetime(LibpffItem*, int recordSet, std::uint32_t propertyId, std::uint64_t* filetime,
             std::uint8_t flags, LibpffError** error) {
  fake.recordSet = recordSet;
  fake.propertyId = propertyId;
  fake.flags = flags;
  *filetime = fake.filetime;
  return Finish(error, fake.valueResult);
}

// The stored bytes of the entry when it is a Unicode string (0x001F) and that type is asked for.
int EntryValue(LibpffItem*, int recordSet, std::uint32_t entryType, std::uint32_t* valueType,
               std::uint8_t** data, std::size_t* size, std::uint8_t flags, LibpffError** error) {
  fake.recordSet = recordSet;
  fake.propertyId = entryType;
  fake.flags = flags;
  fake.askedType = *valueType;
  // Returns 0 unless a stored value exists and type 0x001F was asked for, which is how tests force
  // the UTF-8 fallback.
  if (!fake.stored || *valueType != 0x001F) return Finish(error, 0);
  *data = reinterpret_cast<std::uint8_t*>(fake.stored->data());
  *size = fake.stored->size();
  return Finish(error, 1);
}

// Counts only non-null errors and nulls the pointer, so freeing twice is counted once.
void FreeError(LibpffError** error) {
  if (*error != nullptr) ++fake.errorsFreed;
  *error = nullptr;
}

// Each test starts from all fakes wired and nulls single entries to stand for a library that lacks
// them.
LibpffApi FullApi() {
  LibpffApi api{};
  api.libpff_error_free = FreeError;
  api.libpff_message_get_entry_value_utf8_string_size = StringSize;
  api.libpff_message_get_entry_value_utf8_string = StringRead;
  api.libpff_message_get_html_body_size = Size;
  api.libpff_message_get_html_body = Read;
  api.libpff_item_get_identifier = Identifier;
  api.libpff_item_get_parent_identifier = ParentIdentifier;
  api.libpff_item_get_entry_value_filetime = Filetime;
  api.libpff_item_get_entry_value = EntryValue;
  return api;
}

// The bound given to the readers; with three UTF-8 bytes allowed per stored byte, declared sizes
// up to 3000 are read.
constexpr std::uint64_t kMailboxSize = 1000;
constexpr std::uint32_t kSubject = 0x0037;

class ItemProperties : public ::testing::Test {
 protected:
  void SetUp() override { fake = FakeItem{}; }
  void TearDown() override {
    // Runs after every test, so each reader path is held to the error protocol without repeating
    // these checks in the tests.
    EXPECT_EQ(fake.dirtyErrorArguments, 0) << "an error pointer did not start null";
    EXPECT_EQ(fake.errorsFreed, fake.errorsSet) << "an error was not freed";
  }

  std::string ReadBody() {
    const LibpffApi& api = GetLibpffApi();
    return ReadSizedValue(kItem, api.libpff_message_get_html_body_size, api.libpff_message_get_html_body,
                          kMailboxSize);
  }

  // Installs the fakes for the whole test; a test may install a narrower table on top for part of
  // its body.
  LibpffApiOverride library_{FullApi()};
};

// Only NULs at the end go: "a\0b\0" keeps its inner NUL, and three NULs give "". Each case runs
// through both ReadMessageString and the body reader.
TEST_F(ItemProperties, StringsLoseTrailingNulsOnly) {
  const struct {
    std::string stored;
    std::size_t declaredSize;
    std::string expected;
  } cases[] = {
      {std::string("Hello\0\0", 7), 7, "Hello"},
      {std::string("a\0b\0", 4), 4, std::string("a\0b", 3)},
      {"short", 40, "short"},  // a short read leaves the zeroed rest, which is cut
      {std::string(3, '\0'), 3, ""},
  };
  for (const auto& c : cases) {
    fake.bytes = c.stored;
    fake.declaredSize = c.declaredSize;
    EXPECT_EQ(ReadMessageString(kItem, kSubject, kMailboxSize), c.expected);
    EXPECT_EQ(fake.propertyId, kSubject);
    EXPECT_EQ(ReadBody(), c.expected);
  }
}

// A declared size of 0 or a failed size call ends without reading; a failed read after a size of 4
// gives empty, counting two reads, one for the string and one for the body.
TEST_F(ItemProperties, FailedOrEmptyReadsGiveEmptyWithoutReadingForSizeZero) {
  fake.bytes = "text";
  fake.declaredSize = 0;
  EXPECT_EQ(ReadMessageString(kItem, kSubject, kMailboxSize), "");
  EXPECT_EQ(ReadBody(), "");
  EXPECT_EQ(fake.readCalls, 0);

  fake.declaredSize = 4;
  fake.sizeResult = -1;
  EXPECT_EQ(ReadBody(), "");
  EXPECT_EQ(fake.readCalls, 0);

  fake.sizeResult = 1;
  fake.readResult = 0;
  EXPECT_EQ(ReadMessageString(kItem, kSubject, kMailboxSize), "");
  EXPECT_EQ(ReadBody(), "");
  EXPECT_EQ(fake.readCalls, 2);
}

// 3 × 1000 = 3000 is still read and gives "x", while 3001 and the largest size_t are refused
// before the read, so the count stays at 1.
TEST_F(ItemProperties, DeclaredSizesBeyondTheMailboxAreRefusedWithoutReading) {
  fake.bytes = "x";
  fake.declaredSize = 3 * kMailboxSize;
  EXPECT_EQ(ReadBody(), "x") << "three UTF-8 bytes per stored byte are possible";
  EXPECT_EQ(fake.readCalls, 1);

  fake.declaredSize = 3 * kMailboxSize + 1;
  EXPECT_EQ(ReadBody(), "");
  fake.declaredSize = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(ReadMessageString(kItem, kSubject, kMailboxSize), "");
  EXPECT_EQ(fake.readCalls, 1);
}

// With no mailbox bound, only allocation limits the size: the largest size_t and 2^50 both give
// empty without a read.
TEST_F(ItemProperties, AnUnallocatableSizeSkipsTheValue) {
  const std::uint64_t unbounded = std::numeric_limits<std::uint64_t>::max();
  fake.bytes = "x";
  fake.declaredSize = std::numeric_limits<std::size_t>::max();  // beyond any string
  EXPECT_EQ(ReadMessageString(kItem, kSubject, unbounded), "");
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer ends the process on such a request
  fake.declaredSize = std::size_t{1} << 50;  // more than the address space holds
  EXPECT_EQ(ReadMessageString(kItem, kSubject, unbounded), "");
#endif
  EXPECT_EQ(fake.readCalls, 0);
}

// Each reader returns 0 or "" when its entry point is null, and ReadSizedValue does so when either
// its size or its read function is null.
TEST_F(ItemProperties, MissingEntryPointsGiveEmptyValues) {
  LibpffApi api = FullApi();
  api.libpff_item_get_identifier = nullptr;
  api.libpff_item_get_parent_identifier = nullptr;
  api.libpff_item_get_entry_value_filetime = nullptr;
  api.libpff_message_get_entry_value_utf8_string_size = nullptr;
  api.libpff_message_get_html_body = nullptr;
  LibpffApiOverride lacking(api);
  fake.identifier = 7;
  fake.parentIdentifier = 3;
  fake.filetime = 133541212290000000ull;
  fake.bytes = "text";
  fake.declaredSize = 4;

  EXPECT_EQ(GetItemIdentifier(kItem), 0u);
  EXPECT_EQ(GetItemParentIdentifier(kItem), 0u);
  EXPECT_EQ(ReadMessageFiletime(kItem, 0x0E06), 0u);
  EXPECT_EQ(ReadMessageString(kItem, kSubject, kMailboxSize), "");
  EXPECT_EQ(ReadSizedValue(kItem, api.libpff_message_get_html_body_size, nullptr, kMailboxSize), "");
  EXPECT_EQ(ReadSizedValue(kItem, nullptr, Read, kMailboxSize), "");
  EXPECT_EQ(fake.readCalls, 0);
}

// Values pass through on success with record set 0 and flags 0; results 0 and -1 both give 0 even
// though the fakes wrote their values.
TEST_F(ItemProperties, IdentifiersAndDates) {
  fake.identifier = 0x8022;
  fake.parentIdentifier = 0x8002;
  fake.filetime = 133541212290000000ull;
  EXPECT_EQ(GetItemIdentifier(kItem), 0x8022u);
  EXPECT_EQ(GetItemParentIdentifier(kItem), 0x8002u);
  EXPECT_EQ(ReadMessageFiletime(kItem, 0x0E06), 133541212290000000ull);
  EXPECT_EQ(fake.propertyId, 0x0E06u);
  EXPECT_EQ(fake.recordSet, 0);
  EXPECT_EQ(fake.flags, 0);

  for (const int failed : {0, -1}) {
    fake.valueResult = failed;
    EXPECT_EQ(GetItemIdentifier(kItem), 0u);
    EXPECT_EQ(GetItemParentIdentifier(kItem), 0u);
    EXPECT_EQ(ReadMessageFiletime(kItem, 0x0E06), 0u);
  }
}

// fake.bytes holds the library's UTF-8, which differs from every expected string, so a match
// proves the raw UTF-16 entry was decoded; the read count of 0 confirms it.
TEST_F(ItemProperties, UnicodeStringsAreDecodedFromTheirStoredUtf16) {
  // What libpff's own conversion makes of "Party U+1F389": U+1EF8A.
  fake.bytes = "Party \xF0\x9E\xBE\x8A";
  fake.declaredSize = fake.bytes.size() + 1;
  const struct {
    std::string stored;
    std::string expected;
  } cases[] = {
      {std::string("P\0a\0r\0t\0y\0 \0\x3C\xD8\x89\xDF", 16), "Party \xF0\x9F\x8E\x89"},
      {std::string("\x01\0\x01\0\x3D\xD8\x00\xDE\0\0", 10), "\x01\x01\xF0\x9F\x98\x80"},  // marker, NUL
      {std::string("\x3D\xD8", 2), "\xEF\xBF\xBD"},  // a pair cut short
      {"", ""},
  };
  for (const auto& c : cases) {
    fake.stored = c.stored;
    EXPECT_EQ(ReadMessageString(kItem, kSubject, kMailboxSize), c.expected);
    EXPECT_EQ(fake.propertyId, kSubject);
    EXPECT_EQ(fake.askedType, 0x001Fu);
    EXPECT_EQ(fake.recordSet, 0);
    EXPECT_EQ(fake.flags, 0);
  }
  EXPECT_EQ(fake.readCalls, 0) << "libpff's UTF-8 was read";

  // 1002 stored bytes exceed the 1000-byte mailbox, so the string is refused and no UTF-8 read is
  // made in its place.
  fake.stored = std::string(kMailboxSize + 2, 'x');
  EXPECT_EQ(ReadMessageString(kItem, kSubject, kMailboxSize), "") << "larger than the mailbox";
  EXPECT_EQ(fake.readCalls, 0);
}

// With no stored entry, or with the raw entry call missing even when a value is stored, the reader
// returns the library's UTF-8 text, one read each time.
TEST_F(ItemProperties, EightBitStringsAndLibrariesWithoutRawValuesKeepLibpffsDecoding) {
  fake.bytes = "Gr\xC3\xBC\xC3\x9F";  // what libpff made of a code-page string
  fake.declaredSize = fake.bytes.size() + 1;
  EXPECT_EQ(ReadMessageString(kItem, kSubject, kMailboxSize), fake.bytes);
  EXPECT_EQ(fake.readCalls, 1);

  LibpffApi api = FullApi();
  api.libpff_item_get_entry_value = nullptr;
  LibpffApiOverride lacking(api);
  fake.stored = std::string("x\0", 2);
  EXPECT_EQ(ReadMessageString(kItem, kSubject, kMailboxSize), fake.bytes);
  EXPECT_EQ(fake.readCalls, 2);
}

// The marker goes only when \x01 is the first byte and another byte follows; a lone \x01 and a
// marker later in the subject are kept.
TEST(StripSubjectMarker, RemovesTheMarkerAndTheByteAfterIt) {
  const struct {
    std::string subject;
    std::string expected;
  } cases[] = {
      {"\x01\x05Hello", "Hello"},
      {"\x01", "\x01"},
      {"\x01\x05", ""},
      {"Hello", "Hello"},
      {"", ""},
      {"A\x01\x05", "A\x01\x05"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripSubjectMarker(c.subject), c.expected);
}

}  // namespace
