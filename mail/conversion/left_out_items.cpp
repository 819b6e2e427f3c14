/*
 * Tallies the items a PST conversion leaves out and formats the tallies as short log texts. Count
 * tests the class against prefixes in a fixed order, ignoring case, and raises exactly one of the
 * five class counters per call. The Describe methods only format fields into fixed-size buffers.
 */
#include "mail/conversion/left_out_items.h"

#include <cstdio>

#include "platform/text.h"

namespace brantic {
namespace {

// Whether the class is `prefix` or one of its sub-classes ("IPM.Task" holds "IPM.Task.X"
// and "IPM.TaskRequest" is a class of its own), letter case ignored.
bool IsClassOf(std::string_view messageClass, std::string_view prefix) {
  // A test on the leading bytes only; a class shorter than the prefix never matches.
  return messageClass.size() >= prefix.size() &&
         platform::EqualsIgnoreAsciiCase(messageClass.substr(0, prefix.size()), prefix);
}

}  // namespace

void LeftOutItems::Count(std::string_view messageClass) {
  // Sub-classes match by prefix, so "IPM.Schedule.Meeting.Request" counts as an appointment.
  if (IsClassOf(messageClass, "IPM.Appointment") || IsClassOf(messageClass, "IPM.Schedule.Meeting")) {
    ++appointments;
  } else if (IsClassOf(messageClass, "IPM.Contact") || IsClassOf(messageClass, "IPM.DistList")) {
    ++contacts;
  } else if (IsClassOf(messageClass, "IPM.Task")) {
    ++tasks;
  } else if (IsClassOf(messageClass, "IPM.StickyNote")) {
    ++notes;
  } else {
    // Any class matching no prefix, an empty class included, lands here.
    ++other;
  }
}

std::string LeftOutItems::Describe() const {
  char text[128];
  // snprintf cuts the text at the buffer size rather than writing past it.
  std::snprintf(text, sizeof text, "appointments=%d contacts=%d tasks=%d notes=%d other=%d", appointments, contacts,
                tasks, notes, other);
  return text;
}

std::string LeftOutItems::DescribeParts() const {
  char text[96];
  std::snprintf(text, sizeof text, "named properties on %d messages, %d attachments without data",
                namedPropertyMessages, attachmentsWithoutData);
  return text;
}

std::string LeftOutItems::DescribeDamaged() const {
  char text[64];
  std::snprintf(text, sizeof text, "messages=%d other items=%d", damagedMessages, damagedOtherItems);
  return text;
}

}  // namespace brantic
