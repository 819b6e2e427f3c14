// The mail domain that stands in for the missing host part of addresses that are not plain
// SMTP addresses and of made-up Message-IDs. It lies under ".invalid" (RFC 2606), so it can
// never reach a real host.
#pragma once

#include <string_view>

namespace brantic {

inline constexpr std::string_view kPlaceholderMailDomain = "pst.invalid";

}  // namespace brantic
