/*
 * Picks a message's time and formats a FILETIME as the date text of an mbox "From " line.
 */
#include "mail/eml/mbox_date.h"

#include <cstdio>

#include "mail/helpers/filetime.h"

namespace brantic {

namespace {
// The FILETIME of 1970-01-01 00:00:00 UTC.
constexpr uint64_t kUnixEpochFiletime = 116444736000000000ULL;
}  // namespace

uint64_t GetMessageTime(const PstMessage& message) {
  if (message.deliveryTime != 0) return message.deliveryTime;
  if (message.submitTime != 0) return message.submitTime;
  return message.creationTime;
}

std::string FormatMboxDate(uint64_t filetime) {
  // A zero time prints as "Thu Jan  1 00:00:00 1970".
  const UtcCalendarTime time = FiletimeToCalendar(filetime == 0 ? kUnixEpochFiletime : filetime);
  char text[64];
  // "%2u" pads the day with a blank, so the 5th prints as " 5".
  std::snprintf(text, sizeof text, "%s %s %2u %02u:%02u:%02u %lld",
                kWeekdayAbbreviations[time.weekday].data(),
                kMonthAbbreviations[time.month - 1].data(), time.day, time.hour, time.minute,
                time.second, static_cast<long long>(time.year));
  return text;
}

}  // namespace brantic
