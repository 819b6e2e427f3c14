#include "imagekit/formats/mng/mng.h"

namespace imagekit {

bool DecodeMng(ByteSpan, const DecodeRequest&, CxImage&, std::string& error) {
  error = "MNG: not supported";
  return false;
}

}  // namespace imagekit
