// A short text from a web address: the update endpoint's version number.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace update_check {

// The text of a body as the version fetch reads it: carriage returns dropped, read in pieces
// that end after a line feed or at 8190 bytes, each piece cut to 4096 bytes and followed by
// one more line feed, the whole trimmed of white space at both ends.
std::wstring TextFromBody(std::string_view body);

// Up to three attempts to fetch url; an attempt fails on any network error or a status
// outside 2xx, and its text is dropped. Empty when every attempt failed or cancel was set;
// lastError (when given) then holds the last attempt's error, and is empty on success.
std::wstring HttpGetText(const std::string& url, const std::atomic<bool>* cancel = nullptr,
                         std::string* lastError = nullptr);

}  // namespace update_check
