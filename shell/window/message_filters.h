// The message list's filters: a date range of local days, only messages with attachments,
// and a search text in a chosen field; they work on cached rows and never read the mailbox.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "mail/archive/pst_message_info.h"

// A calendar day as the date pickers hold it, in local time.
struct LocalDay {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  bool operator==(const LocalDay&) const = default;
};

// The search field, as the search kind's choice orders them.
enum class SearchKind { kSubject = 0, kFrom = 1, kTo = 2, kAny = 3 };

// The choice's selection as a search kind: anything but 0, 1 and 2 searches every field.
SearchKind SearchKindOfSelection(int selection);

struct MessageFilter {
  std::optional<LocalDay> from;
  std::optional<LocalDay> to;
  bool onlyWithAttachments = false;
  std::wstring searchText;  // as typed; trimmed and lower-cased when compared
  SearchKind searchKind = SearchKind::kAny;
};

// The FILETIME (UTC) of a local day's first second, and of its last whole second
// (23:59:59.000). nullopt when the day does not exist in local time.
std::optional<uint64_t> LocalDayStartUtc(const LocalDay& day);
std::optional<uint64_t> LocalDayLastSecondUtc(const LocalDay& day);

// A filter prepared once for many rows: bounds in UTC and the lower-cased search text.
class MessageRowFilter {
 public:
  explicit MessageRowFilter(const MessageFilter& filter);
  bool Passes(const brantic::PstMessageInfo& row) const;
  // Whether every message with attachments passes: no search text and no date bound, so that
  // an attachment export of the whole folder takes exactly what the list shows.
  bool KeepsEveryAttachment() const { return !fromBound_ && !toBound_ && needle_.empty(); }

 private:
  bool InDateRange(uint64_t deliveryTime) const;
  bool MatchesSearch(const brantic::PstMessageInfo& row) const;

  std::optional<uint64_t> fromBound_;
  std::optional<uint64_t> toBound_;
  bool onlyWithAttachments_;
  std::wstring needle_;
  SearchKind kind_;
};

// Lower-cases the way the search compares: letters of every script through the C library,
// so A to Z always compare without case.
std::wstring LowerForSearch(std::wstring text);
