/*
 * Gathers qpdf's output in a 1 MiB buffer and writes it to the aside file in large pieces, keeping
 * the first write error.
 */
#include "mail/helpers/aside_file_pipeline.h"

namespace {

constexpr std::size_t kWriteBufferBytes = std::size_t{1} << 20;

}  // namespace

AsideFilePipeline::AsideFilePipeline(platform::AsideFile& file, const char* description)
    : Pipeline(description, nullptr), file_(file) {
  buffer_.reserve(kWriteBufferBytes);
}

void AsideFilePipeline::write(unsigned char const* data, size_t length) {
  buffer_.append(reinterpret_cast<const char*>(data), length);
  if (buffer_.size() >= kWriteBufferBytes) Flush();
}

void AsideFilePipeline::finish() { Flush(); }

void AsideFilePipeline::Flush() {
  // The buffer is cleared even after an error, so later bytes are dropped.
  if (!error_ && !buffer_.empty()) error_ = file_.Write(buffer_);
  buffer_.clear();
}
