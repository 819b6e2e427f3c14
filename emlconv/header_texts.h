// Display texts of a parsed message's sender, recipients, subject and date.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emlconv/mime_message.h"

namespace quillfen {

// "name <address>", the name alone, "<address>" or empty; the placeholder sender address is
// never shown. The name's encoded words are decoded, and it is shown by brantic::ShownDisplayName.
std::string FormatMailbox(const Mailbox& mailbox);
// The formatted mailboxes joined with ", ", empty ones left out; a group's members follow
// its decoded name (ShownDisplayName) and a colon and end with a semicolon ("Team: <a@x>,
// <b@y>;"), and an empty group is its name and ":;".
std::string FormatMailboxList(const std::vector<Mailbox>& mailboxes);

// The subject decoded from the raw header, without its bidirectional controls; a subject
// that still holds an encoded word is decoded once more.
std::string GetSubjectText(const MimeMessage& message);

// "Tue, 01 Apr 2025 10:00:00 +0200" in the zone the date was written in; empty without a
// usable date.
std::string FormatEmlDate(const MimeMessage& message);
std::string FormatEmlDate(const EmlDate& date);

// The From list and the subject as wide text; false (output empty) when no message is loaded.
bool FormatSenderWide(const MimeMessage& message, std::wstring& sender);
bool FormatSubjectWide(const MimeMessage& message, std::wstring& subject);

}  // namespace quillfen
