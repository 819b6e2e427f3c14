// Mailboxes of address headers: the record built from a message's address fields, the
// texts written into From, To, Cc and Bcc, and the address tests both directions share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brantic {

struct EmlAddress {
  std::string name;     // display name, trimmed
  std::string address;  // without angle brackets; empty when only a name is known
  bool notSmtp = false; // written as a quoted local part at the placeholder domain
};

// The header text of one mailbox: `name <address>`, `<address>`, `name <>`, or empty when
// the record has neither. Names that need it are encoded or quoted; an address that is not
// a plain SMTP address becomes "quoted-address"@placeholder-domain.
std::string FormatAddress(const EmlAddress& record);
// The non-empty FormatAddress texts joined with ", ".
std::string FormatAddressList(const std::vector<EmlAddress>& records);

// The record of one set of MAPI address fields: the SMTP address when it is plain, else the
// e-mail address when it is plain and the address type is not EX, else whichever is set,
// marked notSmtp unless it is plain.
EmlAddress BuildAddress(std::string_view name, std::string_view addressType,
                        std::string_view emailAddress, std::string_view smtpAddress);
// Trimmed, and without an "smtp:" prefix in any case.
std::string NormalizeAddress(std::string_view text);
// Non-empty, no blank, and its first at sign neither first nor last.
bool IsPlainAddress(std::string_view text);
// An Exchange distinguished name: starts with "/" or "=", or holds no at sign and one of
// "/o=", "/ou=", "/cn=" in any case.
bool IsExchangeDn(std::string_view text);
// The ";"-separated names of a display list as name-only records.
std::vector<EmlAddress> SplitDisplayList(std::string_view displayList);

}  // namespace brantic
