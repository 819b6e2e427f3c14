// A small mailbox shaped like a real OST's e-mail: messages with only an RTF body (HTML
// encapsulated, or text), HTML and plain messages, To/Cc/Bcc recipients with SMTP and EX
// addresses and a stored display name of their own, transport headers, message identifiers,
// reply-to, message flags beyond read, distinct times, a message carrying an attached RTF-only
// message, a delivery report with a subject prefix and a follow-up flag, a message with an OLE
// object shown in its RTF body, and one appointment.
#pragma once

#include <filesystem>

namespace testsupport {

// The HTML the RTF-only messages' RTF encapsulates.
inline constexpr const char* kNewsletterHtml = "<html><body><p>Newsletter text</p></body></html>";

// Writes the mailbox as a new PST at `path`: folder "Inbox" with the messages "rtf-html",
// "rtf-plain", "html", "plain", "carrier" (holding "attached-rtf"), "RE: report", "ole" (its
// subject without a marker) and the appointment "meeting".
void WriteShapedEmailMailbox(const std::filesystem::path& path);

}  // namespace testsupport
