// The time of a message and the date text of an mbox "From " separator line.
#pragma once

#include <cstdint>
#include <string>

#include "mail/message/pst_message.h"

namespace brantic {

// Delivery time, else submit time, else creation time (FILETIME; 0 when none is set).
uint64_t GetMessageTime(const PstMessage& message);
// "Thu Jan  1 00:00:00 1970": weekday, month, blank-padded day, time, year in UTC; zero
// stands for 1970-01-01.
std::string FormatMboxDate(uint64_t filetime);

}  // namespace brantic
