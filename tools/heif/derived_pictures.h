// Checks the derived pictures of a HEIF file ("grid", "iden", "iovl") before libheif decodes
// them: libheif 1.15 aborts the process when one is made from an item that is not a picture,
// and recurses without end through a loop.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace heiftool {

// Longest chain of pictures made from pictures that is read; real files use two or three.
inline constexpr int kMaxDerivationDepth = 16;

// False with a message in `error` when a derived picture of the file is made from an item
// that is missing or not a picture, from itself through a loop, or through more than
// kMaxDerivationDepth steps. Files whose item boxes this reader cannot find are left to
// libheif, which has read them already.
bool CheckDerivedPictures(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace heiftool
