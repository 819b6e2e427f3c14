/*
 * Turns a cached message row into the list's column texts. A FILETIME becomes a local date and
 * time, a size becomes bytes, KB or MB in steps of 1024, and a sender becomes a name and address.
 * Bidirectional controls are stripped from subjects, recipients and sender names.
 */
#include "shell/window/message_row_text.h"

#include <cstdio>
#include <ctime>

#include "mail/helpers/filetime.h"
#include "mail/mime/display_name.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kDateTextMax = 64;
constexpr std::size_t kTimeTextMax = 32;

std::wstring Widen(const char* ascii) { return platform::Utf8ToWide(ascii); }

}  // namespace

std::wstring FormatMessageDate(uint64_t filetime) {
  if (filetime == 0) return {};
  // FILETIME ticks become whole seconds; subtracting the epoch offset gives Unix seconds, and a
  // time before that offset gives an empty text instead of a wrapped-around unsigned value.
  const uint64_t seconds = filetime / kFiletimeTicksPerSecond;
  constexpr auto kEpochOffset = static_cast<uint64_t>(kFiletimeEpochOffsetSeconds);
  if (seconds < kEpochOffset) return {};
  const auto unixSeconds = static_cast<std::time_t>(seconds - kEpochOffset);
  std::tm local{};
  if (localtime_r(&unixSeconds, &local) == nullptr) return {};
  char date[kDateTextMax + 1] = {};
  // strftime returns 0 when the locale's short date does not fit the buffer; the text then falls
  // back to a numeric year-month-day.
  if (std::strftime(date, sizeof date, "%x", &local) == 0) {
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
  }
  char time[kTimeTextMax + 1] = {};
  // If the time does not fit, it stays empty and no space is appended below.
  std::strftime(time, sizeof time, "%H:%M", &local);
  std::string text = date;
  if (time[0] != '\0') text += std::string(" ") + time;
  return platform::Utf8ToWide(text);
}

std::wstring WidestMessageDate() {
  // 28 December 2088, 22:58 UTC: a two-digit day, month and hour in every zone.
  constexpr uint64_t kUnixSeconds = 3755073600 + 10 * 3600 + 58 * 60;
  constexpr auto kEpochOffset = static_cast<uint64_t>(kFiletimeEpochOffsetSeconds);
  // The fixed instant is turned back into FILETIME ticks so it goes through the same local-time
  // formatting as a real date, and its width follows the user's format.
  return FormatMessageDate((kUnixSeconds + kEpochOffset) * kFiletimeTicksPerSecond);
}

std::wstring FormatSize(uint32_t bytes) {
  char text[32];
  // Example: 1536 bytes gives "1.5 KB", 1023 gives "1023 B", and 3145728 gives "3.0 MB".
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%u B", bytes);
  } else if (bytes < 1048576) {
    std::snprintf(text, sizeof text, "%.1f KB", bytes / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
  }
  return Widen(text);
}

std::wstring FormatSender(const std::string& name, const std::string& address) {
  const std::string plainName = brantic::WithoutBidiControls(name);
  // Without an address, the name is returned alone, even when it is empty.
  if (address.empty()) return platform::Utf8ToWide(plainName);
  if (plainName.empty()) return platform::Utf8ToWide(address);
  return platform::Utf8ToWide(plainName + " <" + address + ">");
}

std::wstring MessageColumnText(const brantic::PstMessageInfo& row, int column) {
  switch (column) {
    case kColSubject:
      return platform::Utf8ToWide(brantic::WithoutBidiControls(row.subject));
    case kColFrom:
      return FormatSender(row.senderName, row.senderAddress);
    case kColTo:
      return platform::Utf8ToWide(brantic::WithoutBidiControls(row.displayTo));
    case kColDate:
      return FormatMessageDate(row.deliveryTime);
    case kColSize:
      return FormatSize(row.size);
    case kColAttachments:
      // A negative attachment count leaves the cell empty rather than showing a number.
      return row.attachmentCount < 0 ? std::wstring() : std::to_wstring(row.attachmentCount);
    default:
      return {};
  }
}
