/*
 * Refuses every metafile: DecodeWmf never fills the image and always returns false, choosing its
 * message by whether IsMetafile finds a placeable WMF key, a standard WMF header or an EMF header.
 */
#include <cstring>

#include "imagekit/formats/wmf/wmf.h"

namespace imagekit {
namespace {

bool IsMetafile(ByteSpan data) {
  ByteReader reader(data);
  const std::uint32_t first = reader.U32Le();
  if (first == 0x9AC6CDD7) return true;  // placeable WMF
  reader.Seek(0);
  const std::uint16_t type = reader.U16Le();
  const std::uint16_t headerWords = reader.U16Le();
  const std::uint16_t version = reader.U16Le();
  if (reader.Ok() && (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300))
    return true;
  // EMF needs a first record of type 1 and at least 44 bytes before the signature at bytes 40..43
  // is compared.
  return first == 1 && data.size() >= 44 && std::memcmp(data.data() + 40, " EMF", 4) == 0;
}

}  // namespace

bool DecodeWmf(ByteSpan data, const DecodeRequest&, CxImage&, std::string& error) {
  error = IsMetafile(data) ? "WMF: Windows metafiles (WMF, EMF) cannot be read" : "WMF: not a metafile";
  return false;
}

}  // namespace imagekit
