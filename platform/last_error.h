// The calling thread's errno as an error code.
#pragma once

#include <cerrno>
#include <system_error>

namespace platform {

inline std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace platform
