// Runs an outside picture converter and finds it, with an error that names its package.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_runner.h"

namespace picture {

// The longest a converter may run before its process group is killed.
inline constexpr std::chrono::milliseconds kToolTimeLimit{900000};

// A converter program and what brings it.
struct PictureTool {
  const char* name;
  const char* remedy;
};
inline constexpr PictureTool kAvifDecoder{"avifdec", "install the Debian package libavif-bin"};
inline constexpr PictureTool kWebpDecoder{"dwebp", "install the Debian package webp"};
inline constexpr PictureTool kWebpEncoder{"cwebp", "install the Debian package webp"};
inline constexpr PictureTool kWebpMuxer{"webpmux", "install the Debian package webp"};
inline constexpr PictureTool kHeifDecoder{"heif",
                                          "it is built with the program into its tools/ folder on the Debian "
                                          "package libheif1"};

// The tool's path (program folder's tools/, program folder, PATH); empty with a one-line
// error naming the tool and its package when there is none.
std::filesystem::path FindPictureTool(const PictureTool& tool, std::string& error);

// Runs exe with the arguments in workDir and waits: no shell, stdin on /dev/null, the first
// 16 KiB of stdout and of stderr kept in the result. Past `limit`, or once *cancel is set, the tool's process group is killed; the
// tool is always reaped. A failed start is logged.
platform::ProcessResult RunCommand(const std::filesystem::path& exe, const std::vector<std::string>& args,
                                   const std::filesystem::path& workDir, const std::atomic<bool>* cancel = nullptr,
                                   std::chrono::milliseconds limit = kToolTimeLimit);

// The non-empty lines of a tool's text as one line, control characters made spaces; at most
// 400 bytes.
std::string OneLineOfToolText(std::string_view text);

// One line on why a run gave no output: start failure, time-out, cancel or exit code, and
// what the tool wrote to stderr.
std::string DescribeToolFailure(const PictureTool& tool, const platform::ProcessResult& result);

// Why a decoder's run gave no picture of a `format` file: "<format>: the file is truncated or
// damaged" when the tool ran to its end and its words on either output name any of
// `damageWords` (its own line then goes to the decoders' log); DescribeToolFailure's line
// otherwise.
std::string ToolFailureReason(const PictureTool& tool, const platform::ProcessResult& result, std::string_view format,
                              std::initializer_list<std::string_view> damageWords);

}  // namespace picture
