/*
 * Appends one timestamped, printf-formatted line to ofd_raw.log in the diagnostic log folder, and
 * does nothing when there is no folder or the file cannot be opened.
 */
#include "picture/raw_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/unique_fd.h"
#include "services/diagnostic_log.h"

void WriteRawLog(const char* format, ...) {
  const std::filesystem::path folder = GetLogFolder();
  if (folder.empty() || format == nullptr) return;
  char message[2048];
  va_list arguments;
  va_start(arguments, format);
  // Longer messages are cut to 2047 characters.
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills a local tm, so concurrent callers share no static buffer.
  localtime_r(&now, &local);
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  const std::string line = std::string(stamp) + message + "\n";

  // Never through a link planted in the log's place.
  platform::UniqueFd fd(::open((folder / "ofd_raw.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                               0600));
  // Open and write failures are ignored, and the caller gets no signal of them.
  if (!fd.IsOpen()) return;
  // One write keeps concurrent lines whole.
  const ssize_t ignored = ::write(fd.Get(), line.data(), line.size());
  (void)ignored;
}
