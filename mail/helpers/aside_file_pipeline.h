// A qpdf output pipeline into an aside file (platform/aside_file.h), so that the writer's
// failed writes are seen.
#pragma once

#include <qpdf/Pipeline.hh>

#include <string>
#include <system_error>

#include "platform/aside_file.h"

// The writer's bytes into the file, gathered into large writes. The first failed write's
// error is kept and later bytes are dropped: qpdf finishes its pipelines in destructors, where
// an exception would end the process.
class AsideFilePipeline : public Pipeline {
 public:
  AsideFilePipeline(platform::AsideFile& file, const char* description);

  void write(unsigned char const* data, size_t length) override;
  void finish() override;

  const std::error_code& error() const { return error_; }

 private:
  void Flush();

  platform::AsideFile& file_;
  std::string buffer_;
  std::error_code error_;
};
