// The one exception the writer throws: a one-line reason, and whether a retry may succeed.
#pragma once

#include <stdexcept>
#include <string>

namespace pstwriter {

class PstWriteError : public std::runtime_error {
 public:
  explicit PstWriteError(const std::string& reason, bool transient = false, int systemError = 0)
      : std::runtime_error(reason), transient_(transient), systemError_(systemError) {}
  bool transient() const { return transient_; }
  // The errno of a failed system call on the output or a work file beside it; 0 otherwise.
  int systemError() const { return systemError_; }

 private:
  bool transient_;
  int systemError_;
};

// A failed system call on `what`, the output or a work file beside it: transient when errno
// says the same call may succeed later.
[[noreturn]] void ThrowSystemError(const std::string& what, int error);

}  // namespace pstwriter
