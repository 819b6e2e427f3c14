// Dates for mail headers.
#pragma once

#include <cstdint>
#include <string>

// A FILETIME (100-ns units since 1601-01-01 UTC) as "Tue, 05 Mar 2024 14:07:09 +0000",
// always in UTC. Empty for zero and for a value beyond the FILETIME range (above 2^63 - 1).
std::string FormatRfc822Date(std::uint64_t filetime);
