// The derived pictures of a HEIF file are checked before libheif decodes them: a source that
// is missing or not a picture, a loop and a chain too long are refused with their cause.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/heif/derived_pictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void PutType(Bytes& out, const std::string& type) { out.insert(out.end(), type.begin(), type.end()); }

Bytes Box(const std::string& type, const Bytes& payload) {
  Bytes out;
  Put(out, payload.size() + 8, 4);
  PutType(out, type);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

struct Item {
  std::uint32_t id;
  std::string type;
  int entryVersion = 2;
};
struct Reference {
  std::uint32_t from;
  std::vector<std::uint32_t> to;
  std::string type = "dimg";
};

// An ftyp box and a meta box holding just the item types and references that are checked.
Bytes HeifItems(const std::vector<Item>& items, const std::vector<Reference>& references) {
  Bytes iinf{0, 0, 0, 0};
  Put(iinf, items.size(), 2);
  for (const Item& item : items) {
    Bytes infe{static_cast<std::uint8_t>(item.entryVersion), 0, 0, 0};
    Put(infe, item.id, item.entryVersion >= 3 ? 4 : 2);
    Put(infe, 0, 2);  // protection index
    if (item.entryVersion >= 2) PutType(infe, item.type);
    infe.push_back(0);  // empty name
    const Bytes box = Box("infe", infe);
    iinf.insert(iinf.end(), box.begin(), box.end());
  }
  Bytes iref{0, 0, 0, 0};
  for (const Reference& reference : references) {
    Bytes entry;
    Put(entry, reference.from, 2);
    Put(entry, reference.to.size(), 2);
    for (const std::uint32_t to : reference.to) Put(entry, to, 2);
    const Bytes box = Box(reference.type, entry);
    iref.insert(iref.end(), box.begin(), box.end());
  }
  Bytes meta{0, 0, 0, 0};
  for (const Bytes& child : {Box("hdlr", Bytes(24, 0)), Box("iinf", iinf), Box("iref", iref)}) {
    meta.insert(meta.end(), child.begin(), child.end());
  }
  Bytes file = Box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0});
  const Bytes metaBox = Box("meta", meta);
  file.insert(file.end(), metaBox.begin(), metaBox.end());
  return file;
}

// A chain of `length` "iden" pictures, items 1 to length, over the coded picture 100.
Bytes IdentityChain(std::uint32_t length) {
  std::vector<Item> items{{100, "hvc1"}};
  std::vector<Reference> references;
  for (std::uint32_t id = 1; id <= length; ++id) {
    items.push_back({id, "iden"});
    references.push_back({id, {id == length ? 100 : id + 1}});
  }
  return HeifItems(items, references);
}

TEST(HeifDerivedPictures, SoundDerivationsPass) {
  const std::pair<const char*, Bytes> cases[] = {
      {"a grid of coded tiles", HeifItems({{1, "grid"}, {2, "hvc1"}, {3, "hvc1"}}, {{1, {2, 3}}})},
      {"a rotated copy of a grid", HeifItems({{1, "iden"}, {2, "grid"}, {3, "av01"}}, {{1, {2}}, {2, {3, 3}}})},
      {"an overlay of two pictures", HeifItems({{1, "iovl"}, {2, "hvc1"}, {3, "vvc1"}}, {{1, {2, 3}}})},
      {"pictures shared by two derivations", HeifItems({{1, "grid"}, {2, "iden"}, {3, "hvc1"}}, {{1, {2, 2}}, {2, {3}}})},
      {"other references name any item", HeifItems({{1, "hvc1"}, {2, "Exif"}}, {{2, {1}, "cdsc"}, {1, {9}, "thmb"}})},
      {"no references at all", HeifItems({{1, "hvc1"}}, {})},
      {"the longest chain read", IdentityChain(heiftool::kMaxDerivationDepth)},
      {"no meta box", Box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0})},
  };
  for (const auto& [name, file] : cases) {
    std::string error;
    EXPECT_TRUE(heiftool::CheckDerivedPictures(file, error)) << name << ": " << error;
  }
}

TEST(HeifDerivedPictures, UnsoundDerivationsAreRefusedWithTheirCause) {
  const std::pair<Bytes, std::string> cases[] = {
      {HeifItems({{1, "hvc1"}, {4, "iden"}}, {{4, {3}}}),
       "HEIF: picture item 4 is made from item 3, which the file does not hold"},
      {HeifItems({{1, "hvc1"}, {2, "Exif"}, {4, "iovl"}}, {{4, {1, 2}}}),
       "HEIF: picture item 4 is made from item 2, which is not a picture"},
      // An entry of version 0 or 1 has no type: the item is no picture, and its id stays taken.
      {HeifItems({{1, "hvc1", 1}, {1, "hvc1"}, {2, "iden"}}, {{2, {1}}}),
       "HEIF: picture item 2 is made from item 1, which is not a picture"},
      {HeifItems({{1, "iden"}}, {{1, {1}}}), "HEIF: picture item 1 is made from itself"},
      {HeifItems({{1, "iden"}, {2, "iovl"}, {3, "hvc1"}}, {{1, {2}}, {2, {3, 1}}}),
       "HEIF: picture item 1 is made from itself"},
      {IdentityChain(heiftool::kMaxDerivationDepth + 1), "HEIF: picture item 1 is made through more than 16 pictures"},
      // A chain of thousands is refused without walking it to its end.
      {IdentityChain(20000), "HEIF: picture item 1 is made through more than 16 pictures"},
  };
  for (const auto& [file, message] : cases) {
    std::string error;
    EXPECT_FALSE(heiftool::CheckDerivedPictures(file, error)) << message;
    EXPECT_EQ(error, message);
  }
}

TEST(HeifDerivedPictures, OnlyTheFirstEntryOfAnItemAndItsFirstSourceListCount) {
  // libheif keeps the first "infe" of an id and the first "dimg" list of an item.
  const Bytes shadowedType = HeifItems({{1, "hvc1"}, {1, "mime"}, {2, "iden"}}, {{2, {1}}});
  const Bytes shadowedSources = HeifItems({{1, "hvc1"}, {2, "iden"}}, {{2, {1}}, {2, {7}}});
  std::string error;
  EXPECT_TRUE(heiftool::CheckDerivedPictures(shadowedType, error)) << error;
  EXPECT_TRUE(heiftool::CheckDerivedPictures(shadowedSources, error)) << error;
}

}  // namespace
