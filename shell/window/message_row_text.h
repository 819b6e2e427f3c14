// The texts of the message list's six columns for one cached row.
#pragma once

#include <cstdint>
#include <string>

#include "mail/archive/pst_message_info.h"

// Column order of the message list.
enum MessageColumn { kColSubject, kColFrom, kColTo, kColDate, kColSize, kColAttachments };
inline constexpr int kMessageColumnCount = 6;

// A FILETIME (UTC) in local time: the user's short date, a space and the time without
// seconds; empty for 0 and for a time that cannot be converted.
std::wstring FormatMessageDate(uint64_t filetime);
// A date column text as wide as the user's format makes any: 28 December 2088, 22:58 UTC.
std::wstring WidestMessageDate();
// "%u B" below 1 KiB, "%.1f KB" below 1 MiB, else "%.1f MB".
std::wstring FormatSize(uint32_t bytes);
// The name alone without an address, the address alone without a name, else
// name <address>; the name without its bidirectional controls.
std::wstring FormatSender(const std::string& name, const std::string& address);
// The text of one column, the subject without its bidirectional controls; empty for a column
// outside the six.
std::wstring MessageColumnText(const brantic::PstMessageInfo& row, int column);
