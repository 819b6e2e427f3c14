/*
 * Builds log lines in a fixed layout from a LogTime and four text pieces. The time comes from the
 * C library for ordinary lines, or from LogTimeFromEpochSeconds, which uses integer arithmetic
 * only. FormatLogLine passes every piece through LineBuffer, which cuts content that does not fit
 * but always keeps room for CR LF. The string overload sizes its buffer so that no cut happens.
 */
#include "services/log_line.h"

#include <algorithm>

#include "platform/text.h"
#include "services/signal_safe_text.h"

namespace services {
namespace {

constexpr std::string_view kFieldSeparator = " | ";
constexpr std::string_view kLineEnd = "\r\n";
// "YYYY-MM-DD hh:mm:ss", " | ", " ", " | ", " | " and CR LF around the variable pieces.
constexpr std::size_t kFixedLineBytes = 19 + 3 * kFieldSeparator.size() + 1 + kLineEnd.size();
constexpr std::size_t kWidestTimeDigits = 6 * 10;

// Appends to a fixed buffer, keeping room for the line end; content that does not fit is cut
// on a UTF-8 character boundary and everything after it is dropped.
class LineBuffer {
 public:
  // limit_ reserves the two line-end bytes, so Finish can always write them; for example, a
  // capacity of 10 leaves 8 content bytes. FormatLogLine rejects a capacity below 2 before
  // building a buffer.
  LineBuffer(char* out, std::size_t capacity)
      : out_(out), limit_(capacity >= kLineEnd.size() ? capacity - kLineEnd.size() : 0) {}

  void Append(std::string_view piece) {
    if (full_) return;
    // Once a piece is cut, full_ drops every later piece, so nothing follows a cut piece. With 3
    // bytes left, the piece abcd becomes abc.
    if (piece.size() > limit_ - length_) {
      piece = platform::CutUtf8ToBytes(piece, limit_ - length_);
      full_ = true;
    }
    std::copy(piece.begin(), piece.end(), out_ + length_);
    length_ += piece.size();
  }

  // A decimal number, zero-padded to at least width digits.
  void AppendNumber(unsigned value, std::size_t width) {
    SignalSafeText<24> digits;
    Append(digits.AppendDecimal(value, width).view());
  }

  std::size_t Finish() {
    std::copy(kLineEnd.begin(), kLineEnd.end(), out_ + length_);
    return length_ + kLineEnd.size();
  }

 private:
  char* out_;
  std::size_t limit_;
  std::size_t length_ = 0;
  bool full_ = false;
};

}  // namespace

LogTime LogTimeFromTm(const std::tm& time) {
  return {static_cast<unsigned>(time.tm_year + 1900), static_cast<unsigned>(time.tm_mon + 1),
          static_cast<unsigned>(time.tm_mday),        static_cast<unsigned>(time.tm_hour),
          static_cast<unsigned>(time.tm_min),         static_cast<unsigned>(time.tm_sec)};
}

LogTime LogTimeFromEpochSeconds(std::int64_t seconds) {
  constexpr std::int64_t kSecondsPerDay = 86400;
  std::int64_t days = seconds / kSecondsPerDay;
  // Division truncates toward zero, so a negative remainder borrows a day. For example, -1 gives
  // day -1 and second 86399, which is 23:59:59.
  std::int64_t secondOfDay = seconds % kSecondsPerDay;
  if (secondOfDay < 0) {
    secondOfDay += kSecondsPerDay;
    --days;
  }
  // Days to a proleptic Gregorian date, counted in 400-year eras starting on 1 March.
  const std::int64_t shifted = days + 719468;
  // Subtracting 146096 makes the division round down for negative days. For 0 seconds the trace
  // is: shifted 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and monthFromMarch
  // 10, which give day 1 and month 1.
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const std::int64_t dayOfEra = shifted - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  // January and February close the previous March-based year, hence the added 1. For 0 seconds
  // this gives 369 + 1600 + 1 = 1970.
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<unsigned>(year),
          static_cast<unsigned>(month),
          static_cast<unsigned>(day),
          static_cast<unsigned>(secondOfDay / 3600),
          static_cast<unsigned>(secondOfDay / 60 % 60),
          static_cast<unsigned>(secondOfDay % 60)};
}

LogTime LocalLogTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return LogTimeFromTm(local);
}

long LocalUtcOffsetSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is seconds east of UTC, so it can be added directly to a UTC clock.
  return local.tm_gmtoff;
}

std::size_t FormatLogLine(char* out, std::size_t capacity, const LogTime& time,
                          std::string_view exeBaseName, std::string_view version,
                          std::string_view key, std::string_view text) {
  if (capacity < kLineEnd.size()) return 0;
  LineBuffer line(out, capacity);
  // The year is padded to 4 digits and the other fields to 2; a larger value just takes more
  // digits.
  line.AppendNumber(time.year, 4);
  line.Append("-");
  line.AppendNumber(time.month, 2);
  line.Append("-");
  line.AppendNumber(time.day, 2);
  line.Append(" ");
  line.AppendNumber(time.hour, 2);
  line.Append(":");
  line.AppendNumber(time.minute, 2);
  line.Append(":");
  line.AppendNumber(time.second, 2);
  line.Append(kFieldSeparator);
  line.Append(exeBaseName);
  line.Append(" ");
  line.Append(version);
  line.Append(kFieldSeparator);
  line.Append(key);
  line.Append(kFieldSeparator);
  line.Append(text);
  return line.Finish();
}

std::string FormatLogLine(const LogTime& time, std::string_view exeBaseName,
                          std::string_view version, std::string_view key, std::string_view text) {
  // Room for six numbers of the widest unsigned size, so nothing is ever cut.
  std::string line(kFixedLineBytes + kWidestTimeDigits + exeBaseName.size() + version.size() + key.size() +
                       text.size(),
                   '\0');
  // The buffer was sized for the widest content, so nothing is cut, and the resize drops the
  // unused bytes.
  line.resize(FormatLogLine(line.data(), line.size(), time, exeBaseName, version, key, text));
  return line;
}

}  // namespace services
