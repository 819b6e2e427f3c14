// The items a conversion to PST leaves out because they are not e-mail, counted by kind.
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

  // Counts one item of this message class (letter case ignored).
  void Count(std::string_view messageClass);
  std::int32_t Total() const { return appointments + contacts + tasks + notes + other; }
  // "appointments=1 contacts=0 tasks=0 notes=0 other=0".
  std::string Describe() const;
};

}  // namespace brantic
