/*
 * Maps arbitrary bytes onto well-formed UTF-8 and back. ProtectRawBytes copies each valid sequence
 * unchanged and turns every other byte into a four-byte carrier; it does the same, byte by byte,
 * for sequences that already lie in the carrier range. RestoreRawBytes turns each carrier back
 * into its one byte and copies everything else. ProtectRawBytesPiece feeds ProtectRawBytes from
 * chunks and holds back a tail that may still be incomplete.
 */
#include "tools/pst_writer/raw_json_bytes.h"

#include <cstdint>

namespace pstwriter {
namespace {

// A carrier is F4 8F, then BC plus the byte's top two bits, then 80 plus its low six bits. For
// example, byte 0xE9 becomes F4 8F BF A9, which is U+10FFE9.
constexpr unsigned char kCarrierLead0 = 0xF4;
constexpr unsigned char kCarrierLead1 = 0x8F;
constexpr unsigned char kCarrierLowThird = 0xBC;

unsigned char At(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at i (no overlong forms, no surrogates, at
// most U+10FFFF); 0 when the bytes there form none.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const unsigned char lead = At(text, i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  uint32_t low = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, low = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, low = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, low = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed, so its bytes are carried one at
  // a time.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if (!IsContinuation(At(text, i + k))) return 0;
    code = (code << 6) | (At(text, i + k) & 0x3F);
  }
  // Each length has a minimum value, which rejects overlong forms: E0 80 80 decodes to 0, below
  // 0x800. Values past U+10FFFF, such as F4 90 80 80, are rejected, as are surrogates: ED A0 80 is
  // U+D800.
  if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsCarrierAt(std::string_view text, std::size_t i) {
  // The third byte must be BC..BF, which covers exactly the 256 code points U+10FF00..U+10FFFF.
  return i + 4 <= text.size() && At(text, i) == kCarrierLead0 && At(text, i + 1) == kCarrierLead1 &&
         At(text, i + 2) >= kCarrierLowThird && At(text, i + 2) <= 0xBF && IsContinuation(At(text, i + 3));
}

void AppendCarrier(std::string& out, unsigned char byte) {
  out += static_cast<char>(kCarrierLead0);
  out += static_cast<char>(kCarrierLead1);
  out += static_cast<char>(kCarrierLowThird + (byte >> 6));
  out += static_cast<char>(0x80 + (byte & 0x3F));
}

}  // namespace

std::string ProtectRawBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = SequenceLength(text, i);
    // A real character in the carrier range is carried byte by byte, so the restore cannot mistake
    // it for a carrier. For example, U+10FF41 (F4 8F BD 81) becomes four carriers, sixteen bytes
    // in all.
    if (length == 0 || IsCarrierAt(text, i)) {
      const std::size_t bytes = length == 0 ? 1 : length;
      for (std::size_t k = 0; k < bytes; ++k) AppendCarrier(out, At(text, i + k));
      i += bytes;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string ProtectRawBytesPiece(std::string& carry, std::string_view piece, bool last) {
  std::string text = std::move(carry);
  text.append(piece);
  carry.clear();
  if (!last) {
    // Cutting in front of a byte that is no continuation never splits a sequence; when the
    // last four bytes are all continuations, none of them belongs to a sequence going on.
    for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
      // For a piece ending in 'a' E2 82, E2 is the last non-continuation byte: E2 82 are carried
      // into the next piece and 'a' is protected now.
      const std::size_t at = text.size() - back;
      if (!IsContinuation(At(text, at))) {
        carry = text.substr(at);
        text.resize(at);
        break;
      }
    }
  }
  // With `last` nothing is held back. A tail that is still incomplete then becomes carriers.
  return ProtectRawBytes(text);
}

std::string RestoreRawBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsCarrierAt(text, i)) {
      // This is the inverse of AppendCarrier: the third byte's offset from BC gives the top two
      // bits and the fourth byte gives the low six.
      out += static_cast<char>(((At(text, i + 2) - kCarrierLowThird) << 6) | (At(text, i + 3) & 0x3F));
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace pstwriter
