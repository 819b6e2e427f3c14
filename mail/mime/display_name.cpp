#include "mail/mime/display_name.h"

#include "mail/mime/mail_address.h"
#include "platform/text.h"

namespace brantic {

std::string ShownDisplayName(std::string_view name) {
  if (name.find_first_of(kNameSplitters) == std::string_view::npos) return std::string(name);
  return platform::QuoteWithBackslashes(name);
}

std::string ShownDisplayList(std::string_view displayList) {
  std::string shown;
  for (const EmlAddress& record : SplitDisplayList(displayList)) {
    if (!shown.empty()) shown += "; ";
    shown += ShownDisplayName(record.name);
  }
  return shown;
}

}  // namespace brantic
