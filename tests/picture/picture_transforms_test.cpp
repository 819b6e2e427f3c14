// The primary picture's rotation and mirror properties are read in the order the file
// associates them, with one-byte and two-byte property indices, and other items' ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "picture/picture_transforms.h"

namespace {

using picture::PictureTransform;
using Bytes = std::vector<std::uint8_t>;

Bytes Box(const std::string& type, const Bytes& payload) {
  const std::size_t size = payload.size() + 8;
  Bytes box(size);
  for (std::size_t i = 0; i < 4; ++i) box[i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
  std::copy(type.begin(), type.end(), box.begin() + 4);
  std::copy(payload.begin(), payload.end(), box.begin() + 8);
  return box;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Properties 1 irot (a quarter turn), 2 imir (left to right), 3 ispe; item 2 is primary and
// lists imir before irot; item 1 the turn alone.
Bytes Meta(bool wideIndices) {
  const Bytes ipco = Box("ipco", Joined({Box("irot", {1}), Box("imir", {1}), Box("ispe", Bytes(12, 0))}));
  const Bytes ipma = wideIndices
                         ? Box("ipma", {0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1, 0x00, 0x01, 0, 2, 2, 0x80, 0x02, 0x00, 0x01})
                         : Box("ipma", {0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 1, 0x01, 0, 2, 3, 0x83, 0x82, 0x01});
  return Joined({Box("pitm", {0, 0, 0, 0, 0, 2}), Box("iprp", Joined({ipco, ipma}))});
}

TEST(PictureTransforms, PrimaryItemsRotationAndMirrorInAssociationOrder) {
  for (const bool wide : {false, true}) {
    const std::vector<PictureTransform> transforms = picture::PrimaryPictureTransforms(Meta(wide));
    ASSERT_EQ(transforms.size(), 2u) << wide;
    EXPECT_EQ(transforms[0].kind, PictureTransform::Kind::kMirror);
    EXPECT_EQ(transforms[0].amount, 1u);
    EXPECT_EQ(transforms[1].kind, PictureTransform::Kind::kRotate);
    EXPECT_EQ(transforms[1].amount, 1u);
  }
  const Bytes meta = Meta(false);
  for (std::size_t size = 0; size < meta.size(); ++size) {
    // A cut box reads as far as it goes, without reading past it.
    picture::PrimaryPictureTransforms(Bytes(meta.begin(), meta.begin() + static_cast<std::ptrdiff_t>(size)));
  }
}

}  // namespace
