/*
 * Builds the display strings of a parsed message's headers. Mailbox and group names are decoded
 * from encoded words and passed through ShownDisplayName before being joined. The subject is
 * decoded again only when it still holds an encoded word. Dates become a civil date and weekday
 * from UTC seconds plus offset, using integer arithmetic alone.
 */
#include "emlconv/header_texts.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "emlconv/address_repair.h"
#include "emlconv/encoded_words.h"
#include "mail/mime/display_name.h"
#include "mail/helpers/wide_text.h"

namespace quillfen {
namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 to a proleptic Gregorian date.
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
  // Moves the epoch to 0000-03-01 so the leap day falls last in a year, and counts 400-year eras
  // of 146097 days, with months counted from March. Day 0 gives era 4, dayOfEra 135080, yearOfEra
  // 369, dayOfYear 306 and shiftedMonth 10, hence 1970-01-01.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
  // Rounds toward negative infinity: FloorDiv(-1, 86400) is -1, where plain division gives 0.
  return value / divisor - ((value % divisor != 0) && ((value < 0) != (divisor < 0)) ? 1 : 0);
}

}  // namespace

std::string FormatMailbox(const Mailbox& mailbox) {
  const std::string name = brantic::ShownDisplayName(DecodeEncodedWords(mailbox.name));
  const std::string address = mailbox.address == kPlaceholderSenderAddress ? std::string() : mailbox.address;
  if (!name.empty() && !address.empty()) return name + " <" + address + ">";
  if (!name.empty()) return name;
  if (!address.empty()) return "<" + address + ">";
  return std::string();
}

std::string FormatMailboxList(const std::vector<Mailbox>& mailboxes) {
  std::string text;
  for (const Mailbox& mailbox : mailboxes) {
    std::string item =
        mailbox.group.empty() ? std::string() : brantic::ShownDisplayName(DecodeEncodedWords(mailbox.group)) + ":";
    const std::string formatted = FormatMailbox(mailbox);
    if (!formatted.empty()) item += (item.empty() ? "" : " ") + formatted;
    if (mailbox.endsGroup) item += ";";
    if (item.empty()) continue;
    // When the text so far ends in a colon, as after a group name with no mailbox of its own, the
    // next item follows a blank instead of ", ".
    if (!text.empty()) text += text.back() == ':' ? " " : ", ";
    text += item;
  }
  return text;
}

std::string GetSubjectText(const MimeMessage& message) {
  const std::string subject = message.Subject();
  return brantic::WithoutBidiControls(HasEncodedWord(subject) ? DecodeEncodedWords(subject) : subject);
}

std::string FormatEmlDate(const EmlDate& date) {
  // Splits the writer's local time into days, so the date and weekday are those of the zone shown:
  // UTC 0 with offset -3600 gives day -1 and second 82800, "Wed, 31 Dec 1969 23:00:00 -0100".
  const std::int64_t local = date.utcSeconds + date.offsetSeconds;
  const std::int64_t days = FloorDiv(local, 86400);
  const std::int64_t secondOfDay = local - days * 86400;
  std::int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  const int weekday = static_cast<int>(days + 4 - FloorDiv(days + 4, 7) * 7);  // 1970-01-01 was a Thursday
  // Years outside 0 to 9999 give empty text, and RenderHeaderTable then leaves the Date row out.
  if (weekday < 0 || weekday > 6 || month < 1 || month > 12 || year < 0 || year > 9999) return std::string();
  const int offsetMinutes = std::abs(date.offsetSeconds) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04" PRId64 " %02d:%02d:%02d ", kWeekdays[weekday], day,
                kMonths[month - 1], year, static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                static_cast<int>(secondOfDay % 60));
  // A zone written in the header is kept verbatim; otherwise the offset prints as ±HHMM, so -12600
  // seconds becomes "-0330".
  if (!date.zoneAsWritten.empty()) return text + date.zoneAsWritten;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d%02d", date.offsetSeconds < 0 ? '-' : '+', offsetMinutes / 60,
                offsetMinutes % 60);
  return text + std::string(zone);
}

std::string FormatEmlDate(const MimeMessage& message) {
  const std::optional<EmlDate> date = message.Date();
  return date ? FormatEmlDate(*date) : std::string();
}

bool FormatSenderWide(const MimeMessage& message, std::wstring& sender) {
  // Cleared first, so a false return leaves the output empty.
  sender.clear();
  if (!message.IsLoaded()) return false;
  sender = Utf8ToWide(FormatMailboxList(message.Mailboxes(AddressField::kFrom)));
  return true;
}

bool FormatSubjectWide(const MimeMessage& message, std::wstring& subject) {
  subject.clear();
  if (!message.IsLoaded()) return false;
  subject = Utf8ToWide(GetSubjectText(message));
  return true;
}

}  // namespace quillfen
