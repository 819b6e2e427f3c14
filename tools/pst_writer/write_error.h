// The one exception the writer throws: a one-line reason, and whether a retry may succeed.
#pragma once

#include <stdexcept>
#include <string>

namespace pstwriter {

class PstWriteError : public std::runtime_error {
 public:
  explicit PstWriteError(const std::string& reason, bool transient = false)
      : std::runtime_error(reason), transient_(transient) {}
  bool transient() const { return transient_; }

 private:
  bool transient_;
};

// A failed system call on `what`: transient when errno says the same call may succeed later.
[[noreturn]] void ThrowSystemError(const std::string& what, int error);

}  // namespace pstwriter
