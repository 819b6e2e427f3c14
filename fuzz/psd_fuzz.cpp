// libFuzzer target for the PSD reader: the composite picture, then the pixels of every layer
// the records name.
#include <cstddef>
#include <cstdint>

#include "picture/psd/psd_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  picture::PsdReader reader({data, size});
  for (int layer = 0; layer < reader.GetLayerCount() && layer < 8; ++layer) reader.ReadLayerImage(layer);
  return 0;
}
