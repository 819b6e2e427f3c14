/*
 * Builds address records from MAPI name, type, e-mail and SMTP fields, and writes them as header
 * mailboxes. Names are encoded or quoted as needed. An address that is not plain SMTP, looks like
 * an Exchange DN or holds header specials becomes a quoted local part at the placeholder domain,
 * so the header still parses. SplitDisplayList turns a semicolon list into name-only records.
 */
#include "mail/mime/mail_address.h"

#include <algorithm>

#include "mail/mime/byte_text.h"
#include "mail/mime/header_encoding.h"
#include "mail/mime/placeholder_domain.h"

namespace brantic {
namespace {

// Bytes that would change the structure of an address header if written bare: an address
// holding one is wrapped as a quoted local part instead.
bool HoldsAddressSpecials(std::string_view address) {
  return std::any_of(address.begin(), address.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127 || std::string_view("<>(),;:\"\\").find(c) != std::string_view::npos;
  });
}

std::string AddressPart(const EmlAddress& record, const std::string& address) {
  // Example: "/o=Org/cn=Bob" is an Exchange DN, so it is written quoted, followed by "@" and
  // kPlaceholderMailDomain.
  if (!record.notSmtp && !IsExchangeDn(address) && !HoldsAddressSpecials(address)) return address;
  return QuoteString(address) + "@" + std::string(kPlaceholderMailDomain);
}

std::string DisplayPart(const std::string& name) {
  // Encoding comes first: a name with 8-bit bytes or "=?" becomes encoded words. Quoting covers
  // only ASCII names holding specials such as a comma.
  if (NeedsEncodedWord(name)) return EncodeHeaderText(name);
  if (name.find_first_of("\"(),:;<>@[]\\") != std::string::npos) return QuoteString(name);
  return name;
}

}  // namespace

std::string FormatAddress(const EmlAddress& record) {
  const std::string name = TrimWhitespace(CrLfToSpace(record.name));
  const std::string address = TrimWhitespace(CrLfToSpace(record.address));
  if (name.empty() && address.empty()) return {};
  const std::string display = name.empty() ? std::string() : DisplayPart(name);
  if (address.empty()) return display + " <>";
  const std::string addressPart = AddressPart(record, address);
  return display.empty() ? "<" + addressPart + ">" : display + " <" + addressPart + ">";
}

std::string FormatAddressList(const std::vector<EmlAddress>& records) {
  std::string list;
  for (const EmlAddress& record : records) {
    const std::string text = FormatAddress(record);
    if (text.empty()) continue;
    if (!list.empty()) list += ", ";
    list += text;
  }
  return list;
}

EmlAddress BuildAddress(std::string_view name, std::string_view addressType,
                        std::string_view emailAddress, std::string_view smtpAddress) {
  EmlAddress record;
  record.name = TrimWhitespace(name);
  const std::string smtp = NormalizeAddress(smtpAddress);
  const std::string email = NormalizeAddress(emailAddress);
  if (IsPlainAddress(smtp)) {
    record.address = smtp;
  } else if (IsPlainAddress(email) && LowerAscii(addressType) != "ex") {
    record.address = email;
  } else if (!email.empty()) {
    record.address = email;
    record.notSmtp = !IsPlainAddress(email);
  } else if (!smtp.empty()) {
    record.address = smtp;
    record.notSmtp = !IsPlainAddress(smtp);
  }
  return record;
}

std::string NormalizeAddress(std::string_view text) {
  const std::string trimmed = TrimWhitespace(text);
  // `size() > 5` leaves a bare "smtp:" as it is instead of emptying it.
  if (trimmed.size() > 5 && LowerAscii(std::string_view(trimmed).substr(0, 5)) == "smtp:") {
    return TrimWhitespace(std::string_view(trimmed).substr(5));
  }
  return trimmed;
}

bool IsPlainAddress(std::string_view text) {
  if (text.empty() || text.find(' ') != std::string_view::npos) return false;
  const std::size_t at = text.find('@');
  // Only the first at sign is checked: "a@b@c" counts as plain, while "@b" and "a@" do not.
  return at != std::string_view::npos && at != 0 && at != text.size() - 1;
}

bool IsExchangeDn(std::string_view text) {
  if (text.empty()) return false;
  if (text.front() == '/' || text.front() == '=') return true;
  if (text.find('@') != std::string_view::npos) return false;
  const std::string lower = LowerAscii(text);
  return lower.find("/o=") != std::string::npos || lower.find("/cn=") != std::string::npos ||
         lower.find("/ou=") != std::string::npos;
}

std::vector<EmlAddress> SplitDisplayList(std::string_view displayList) {
  std::vector<EmlAddress> records;
  std::size_t pos = 0;
  // `<=` lets the piece after the last ";" be read; empty pieces from ";;" or a trailing ";" are
  // skipped.
  while (pos <= displayList.size()) {
    const std::size_t end = std::min(displayList.find(';', pos), displayList.size());
    std::string piece = TrimWhitespace(displayList.substr(pos, end - pos));
    if (!piece.empty()) records.push_back(EmlAddress{std::move(piece), {}, false});
    pos = end + 1;
  }
  return records;
}

}  // namespace brantic
