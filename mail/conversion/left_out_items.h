// What a conversion to PST leaves out, counted by kind: the items that are not e-mail, and
// the parts of the e-mail converted that the output does not carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brantic {

struct LeftOutItems {
  std::int32_t appointments = 0;  // appointments and meeting requests
  std::int32_t contacts = 0;      // contacts and distribution lists
  std::int32_t tasks = 0;
  std::int32_t notes = 0;
  std::int32_t other = 0;
  // Of the e-mail converted: messages whose named properties other than the categories
  // (follow-up texts and dates, reminders, add-ins' values) stay out, counted where the node
  // database reads the message, and attachments without data (by reference, or empty), which
  // stay out.
  std::int32_t namedPropertyMessages = 0;
  std::int32_t attachmentsWithoutData = 0;
  // Messages the node database reader finds damaged, or lost with a page of its node index,
  // not converted: e-mail (and messages of a class not known), and other items.
  std::int32_t damagedMessages = 0;
  std::int32_t damagedOtherItems = 0;

  // Counts one item of this message class (letter case ignored).
  void Count(std::string_view messageClass);
  std::int32_t Total() const { return appointments + contacts + tasks + notes + other; }
  // "appointments=1 contacts=0 tasks=0 notes=0 other=0".
  std::string Describe() const;
  // "named properties on 1 messages, 0 attachments without data".
  std::string DescribeParts() const;
  // "messages=1 other items=0": the damaged ones.
  std::string DescribeDamaged() const;
};

}  // namespace brantic
