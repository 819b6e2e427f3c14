// The layer records of a PSD file and the reading of one layer's own pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "imagekit/image_limits.h"
#include "picture/psd/psd_reader.h"

namespace picture {
namespace {

// A layer record naming more channels than this is rejected.
constexpr std::uint16_t kMaxLayerChannels = 24;

// Reinterprets the bits as two's complement, so edges above or left of the canvas come out
// negative.
std::int32_t Signed32(std::uint32_t value) { return static_cast<std::int32_t>(value); }

}  // namespace

bool PsdReader::ReadLayerRecord(PsdLayerRecord& record, std::uint32_t sectionLength) {
  std::uint32_t edges[4];
  for (std::uint32_t& edge : edges) {
    if (!source_->ReadU32(edge)) return false;
  }
  record.top = Signed32(edges[0]);
  record.left = Signed32(edges[1]);
  record.bottom = Signed32(edges[2]);
  record.right = Signed32(edges[3]);
  if (!source_->ReadU16(record.channelCount) || record.channelCount > kMaxLayerChannels) return false;
  record.channels.resize(record.channelCount);
  for (PsdChannelInfo& channel : record.channels) {
    std::uint16_t id = 0;
    if (!source_->ReadU16(id) || !source_->ReadU32(channel.length)) return false;
    channel.id = static_cast<std::int16_t>(id);
  }
  // The fixed blend-and-flags bytes end with a big-endian length at offset 12 for the extra data,
  // which is skipped. An extra length above the whole section's length rejects the record.
  if (!source_->ReadAll(record.blendAndFlags.data(), record.blendAndFlags.size())) return false;
  const std::uint8_t* extra = record.blendAndFlags.data() + 12;
  const std::uint32_t extraLength =
      std::uint32_t{extra[0]} << 24 | std::uint32_t{extra[1]} << 16 | std::uint32_t{extra[2]} << 8 | extra[3];
  return extraLength <= sectionLength && source_->Skip(extraLength);
}

bool PsdReader::ReadLayerInfo(std::uint32_t sectionLength) {
  const std::uint64_t start = source_->Position();
  // Clamped to the file size. Every failure seeks here after clearing the layers, so the caller
  // always continues after the section.
  const std::uint64_t sectionEnd = std::min(start + sectionLength, source_->Size());
  const auto fail = [&] {
    layers_.clear();
    source_->Seek(sectionEnd);
    return false;
  };
  if (!source_->ReadU32(layerInfoLength_)) return fail();
  // An empty length may be followed by further blocks; the first non-zero value is the length.
  while (layerInfoLength_ == 0) {
    if (source_->Position() >= sectionEnd || !source_->ReadU32(layerInfoLength_)) return fail();
    if (layerInfoLength_ != 0) break;
    std::uint8_t block[8];
    if (!source_->ReadAll(block, sizeof block) || std::memcmp(block, "8BIM", 4) != 0) return fail();
  }
  std::uint16_t count = 0;
  if (!source_->ReadU16(count)) return fail();
  // The count is read as a signed 16-bit value and its magnitude is used; for example, 0xFFFD
  // gives 3 layers.
  layerCount_ = std::abs(static_cast<int>(static_cast<std::int16_t>(count)));
  layers_.assign(static_cast<std::size_t>(layerCount_), PsdLayerRecord{});
  for (PsdLayerRecord& record : layers_) {
    if (!ReadLayerRecord(record, sectionLength)) return fail();
  }
  // Channel data of all layers starts right after the records; ReadLayerImage finds a layer's data
  // by summing channel lengths from here.
  layerDataStart_ = source_->Position();
  source_->Seek(sectionEnd);
  return true;
}

// Returns 1 on success, 0 when the layer cannot be read, and -1 when its planes were read but the
// RGB conversion threw.
int PsdReader::ReadLayerImage(int index) {
  if (index < 0 || index >= layerCount_ || layers_.empty()) return 0;
  converted_ = false;
  std::uint64_t offset = layerDataStart_;
  for (int k = 0; k < index; ++k) {
    if (layers_[k].channels.empty()) return 0;
    for (const PsdChannelInfo& channel : layers_[k].channels) offset += channel.length;
  }
  const PsdLayerRecord& layer = layers_[index];
  std::uint32_t colourChannels = 0;
  // Channels with a negative id that come before the first colour channel are skipped by their
  // length. For example, ids -1, 0, 1, 2 with a first length of 100 move the offset by 100 and
  // give 3 colour channels, which are then read one after the other.
  for (const PsdChannelInfo& channel : layer.channels) {
    if (channel.id >= 0) {
      ++colourChannels;
    } else if (colourChannels == 0) {
      offset += channel.length;
    }
  }
  if (layer.right < layer.left || layer.bottom < layer.top || colourChannels == 0) return 0;
  const std::uint64_t width = static_cast<std::uint64_t>(std::int64_t{layer.right} - layer.left);
  const std::uint64_t height = static_cast<std::uint64_t>(std::int64_t{layer.bottom} - layer.top);
  std::string sizeError;
  if (!imagekit::CheckImageSize(width, height, sizeError)) return 0;
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height);
  channels_ = colourChannels;
  const std::uint64_t planeBytes = PlaneBytes(width, height);
  dataSize_ = planeBytes * channels_;
  try {
    // The buffer starts zeroed, so a short raw read leaves the rest of a plane at 0.
    data_.assign(width * height * bytesPerSample_ * channels_, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!source_->Seek(offset)) return 0;
  try {
    for (std::uint32_t j = 0; j < channels_; ++j) {
      std::uint16_t compression = 0;
      if (!source_->ReadU16(compression)) return 0;
      // Each channel starts with its own 2-byte compression code. bytesRead_ is set to the start
      // of plane j so that both RLE, limited to the end of that plane, and raw reading write
      // there; any other code fails.
      bytesRead_ = planeBytes * j;
      if (compression == 1) {
        ReadRleData(height, planeBytes * (j + 1));
      } else if (compression == 0) {
        bytesRead_ += source_->Read(data_.data() + bytesRead_, static_cast<std::size_t>(planeBytes));
      } else {
        return 0;
      }
    }
  } catch (...) {
    return 0;
  }
  try {
    ConvertToRgb();
  } catch (...) {
    return -1;
  }
  // Set only after the conversion succeeds; it was cleared on entry, so a failed read never leaves
  // it true.
  converted_ = true;
  return 1;
}

}  // namespace picture
