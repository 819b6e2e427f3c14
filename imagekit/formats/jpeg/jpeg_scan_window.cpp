/*
 * Destuffs a JPEG scan's entropy-coded bytes into a fixed buffer, one restart segment at a time.
 * Fill copies bytes up to each 0xFF and turns 0xFF 0x00 back into 0xFF. It skips fill bytes and
 * ends the segment at any other marker, noting whether that marker is the expected RST. When bytes
 * come from a file, TopUpSource refills read_ once kLookahead or fewer remain, carrying those
 * bytes over. Ensure slides unread bytes to the front and refills the buffer; NextSegment drains
 * the rest of the segment and starts counting afresh for the next.
 */
#include "imagekit/formats/jpeg/jpeg_scan_window.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace imagekit {
namespace {

constexpr std::size_t kWindowBytes = 64 * 1024;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr std::size_t kReadBytes = 160;  // small inputs still cross reads
#else
constexpr std::size_t kReadBytes = 64 * 1024;
#endif
// Scan bytes kept at hand after a 0xFF while the file has more, to tell what it marks.
constexpr std::size_t kLookahead = 64;

constexpr std::uint8_t kFirstRestart = 0xD0;  // RST0; they count on to RST7 and wrap

}  // namespace

JpegScanWindow::JpegScanWindow(ByteSpan scan, ReadMore readMore)
    : scan_(scan), readMore_(std::move(readMore)), buffer_(kWindowBytes) {
  Fill();
}

void JpegScanWindow::TopUpSource() {
  // Refills only while the file still has data and at most kLookahead scan bytes remain
  // unconsumed.
  if (!readMore_ || scan_.size() - source_ > kLookahead) return;
  const std::size_t left = scan_.size() - source_;
  if (read_.empty()) read_.resize(kReadBytes);
  // After the first refill, scan_ already points into read_, so the tail is moved with memmove
  // because the two ranges may overlap.
  std::memmove(read_.data(), scan_.data() + source_, left);
  std::size_t have = left;
  while (have < read_.size()) {
    const std::size_t got = readMore_(read_.data() + have, read_.size() - have);
    if (got == 0) {
      // A zero read ends the file for good; with readMore_ cleared, Fill stops holding back the
      // lookahead.
      readMore_ = nullptr;
      break;
    }
    have += got;
  }
  scan_ = ByteSpan(read_.data(), have);
  source_ = 0;
}

const std::uint8_t* JpegScanWindow::Ensure(const std::uint8_t* at) {
  const auto offset = static_cast<std::size_t>(at - buffer_.data());
  if (filled_ - offset >= kReserve) return at;
  // Moves the unread tail to the front and counts the dropped bytes in consumedBefore_, so
  // OffsetOf stays relative to the segment.
  std::memmove(buffer_.data(), at, filled_ - offset);
  filled_ -= offset;
  consumedBefore_ += offset;
  Fill();
  return buffer_.data();
}

void JpegScanWindow::Fill() {
  std::uint8_t* out = buffer_.data();
  while (!ended_ && filled_ < buffer_.size()) {
    TopUpSource();
    const std::size_t room = buffer_.size() - filled_;
    // While the file has more, the last kLookahead bytes are held back, so that a 0xFF is never
    // judged before the byte after it is at hand.
    const std::size_t atHand = scan_.size() - source_ - (readMore_ ? kLookahead : 0);
    const std::size_t run = std::min(room, atHand);
    const auto* marker = static_cast<const std::uint8_t*>(std::memchr(scan_.data() + source_, 0xFF, run));
    const std::size_t plain = marker == nullptr ? run : static_cast<std::size_t>(marker - (scan_.data() + source_));
    std::memcpy(out + filled_, scan_.data() + source_, plain);
    filled_ += plain;
    source_ += plain;
    if (marker == nullptr) {
      if (source_ == scan_.size()) EndSegment(false);  // the file ends inside the scan
      continue;
    }
    std::size_t code = source_ + 1;
    while (code < scan_.size() && scan_[code] == 0xFF) ++code;  // fill bytes
    if (code == scan_.size() && readMore_) {
      // For example, if the bytes at hand end in FF FF and more can be read, source_ steps back to
      // the last FF and is reread after the top-up.
      source_ = code - 1;  // one 0xFF stands for the run; read on to see what follows
      continue;
    }
    if (code < scan_.size() && scan_[code] == 0x00) {
      out[filled_++] = 0xFF;  // a stuffed data byte
      source_ = code + 1;
      continue;
    }
    // Any other code byte ends the segment. It counts as a restart only when it is RST number
    // nextRestart_: after two segments, only 0xD2 matches.
    EndSegment(code < scan_.size() && scan_[code] == kFirstRestart + nextRestart_);
    // Skips the marker's code byte, clamped to the end when the data stopped right after the 0xFF.
    source_ = std::min(code + 1, scan_.size());
  }
  if (ended_) {
    // Zeros pad the buffer after the segment's end, so that Ensure can always offer kReserve
    // bytes.
    std::fill(out + filled_, out + buffer_.size(), std::uint8_t{0});
    filled_ = buffer_.size();
  }
}

void JpegScanWindow::EndSegment(bool atRestart) {
  ended_ = true;
  endedAtRestart_ = atRestart;
  segmentBytes_ = consumedBefore_ + filled_;
}

bool JpegScanWindow::NextSegment() {
  while (!ended_) {
    consumedBefore_ += filled_;
    filled_ = 0;
    Fill();
  }
  if (!endedAtRestart_) return false;
  nextRestart_ = (nextRestart_ + 1) % 8;
  filled_ = 0;
  // Offsets restart at zero because OffsetOf and RanOut count within one segment.
  consumedBefore_ = 0;
  ended_ = endedAtRestart_ = false;
  segmentBytes_ = 0;
  Fill();
  return true;
}

}  // namespace imagekit
