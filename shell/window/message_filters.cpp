/*
 * Decides whether a cached message row passes the list's filters. MessageRowFilter turns the
 * chosen local days into UTC FILETIME bounds and the typed text into a trimmed, lower-cased needle
 * once, in its constructor. Passes then only compares: the date range first, then the attachment
 * flag, then the needle in the chosen fields.
 */
#include "shell/window/message_filters.h"

#include <ctime>
#include <cwctype>

#include "mail/helpers/filetime.h"
#include "platform/text.h"

namespace {


// Builds a local time and lets mktime convert it; tm_isdst = -1 leaves the choice of daylight
// saving time to mktime. The result is shifted from seconds since the Unix epoch to the FILETIME
// epoch and scaled to ticks. A time before the FILETIME epoch gives nullopt.
std::optional<uint64_t> LocalTimeToUtc(const LocalDay& day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = day.year - 1900;
  local.tm_mon = day.month - 1;
  local.tm_mday = day.day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) {
    return std::nullopt;
  }
  const int64_t sinceFiletimeEpoch = static_cast<int64_t>(seconds) + kFiletimeEpochOffsetSeconds;
  if (sinceFiletimeEpoch < 0) return std::nullopt;
  return static_cast<uint64_t>(sinceFiletimeEpoch) * kFiletimeTicksPerSecond;
}

// An empty field never matches. The field is lowered the same way as the needle, so the search
// ignores case.
bool Contains(const std::string& utf8Field, const std::wstring& needle) {
  if (utf8Field.empty()) return false;
  return LowerForSearch(platform::Utf8ToWide(utf8Field)).find(needle) != std::wstring::npos;
}

}  // namespace

SearchKind SearchKindOfSelection(int selection) {
  switch (selection) {
    case 0:
      return SearchKind::kSubject;
    case 1:
      return SearchKind::kFrom;
    case 2:
      return SearchKind::kTo;
    // Any other selection, such as -1 or 3, searches every field.
    default:
      return SearchKind::kAny;
  }
}

std::optional<uint64_t> LocalDayStartUtc(const LocalDay& day) {
  return LocalTimeToUtc(day, 0, 0, 0);
}

std::optional<uint64_t> LocalDayLastSecondUtc(const LocalDay& day) {
  return LocalTimeToUtc(day, 23, 59, 59);
}

// A to Z are lowered directly. Characters above 0x7F go through towlower, whose result depends on
// the current C locale. Other ASCII characters stay as they are.
std::wstring LowerForSearch(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    } else if (c > 0x7F) {
      c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
  }
  return text;
}

MessageRowFilter::MessageRowFilter(const MessageFilter& filter)
    : onlyWithAttachments_(filter.onlyWithAttachments), kind_(filter.searchKind) {
  // When a day cannot be converted, its bound stays empty, and that side of the range is open.
  if (filter.from) fromBound_ = LocalDayStartUtc(*filter.from);
  if (filter.to) toBound_ = LocalDayLastSecondUtc(*filter.to);
  needle_ = LowerForSearch(std::wstring(platform::Trim(filter.searchText, L" \t\r\n\v\f")));
}

bool MessageRowFilter::InDateRange(uint64_t deliveryTime) const {
  // A row without a delivery time passes any date range.
  if (deliveryTime == 0) return true;
  if (fromBound_ && deliveryTime < *fromBound_) return false;
  if (toBound_ && deliveryTime > *toBound_) return false;
  return true;
}

bool MessageRowFilter::MatchesSearch(const brantic::PstMessageInfo& row) const {
  // Text made only of whitespace trims to an empty needle, which matches every row.
  if (needle_.empty()) return true;
  switch (kind_) {
    case SearchKind::kSubject:
      return Contains(row.subject, needle_);
    case SearchKind::kFrom:
      return Contains(row.senderName, needle_) || Contains(row.senderAddress, needle_);
    case SearchKind::kTo:
      return Contains(row.displayTo, needle_);
    // kAny leaves the switch and searches the subject, the sender's name and the recipients.
    case SearchKind::kAny:
      break;
  }
  return Contains(row.subject, needle_) || Contains(row.senderName, needle_) ||
         Contains(row.displayTo, needle_);
}

bool MessageRowFilter::Passes(const brantic::PstMessageInfo& row) const {
  if (!InDateRange(row.deliveryTime)) return false;
  if (onlyWithAttachments_ && !row.hasAttachments) return false;
  return MatchesSearch(row);
}
