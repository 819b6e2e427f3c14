/*
 * Rewrites address header values so that each address is well formed. RepairAddressList parses
 * with ParseDisplayMailboxes, drops an smtp: prefix, and for an address that IsValidAddress
 * rejects moves its text into the name and writes kPlaceholderSenderAddress instead. Names go
 * through EncodeDisplayName, and groups are kept or flattened as asked. IsValidMsgIdList checks a
 * list of angle-bracketed ids.
 */
#include "emlconv/address_repair.h"

#include <algorithm>

#include "emlconv/address_display.h"
#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"
#include "emlconv/transfer_decoders.h"

namespace quillfen {
namespace {

// Both the domain and an unquoted local part must consist of these bytes only.
bool IsAddressByte(char c) {
  return IsAsciiAlnum(c) || std::string_view("!#$%&'*+-./=?^_`{|}~").find(c) != std::string_view::npos;
}

// A name made only of these bytes is written bare; any other byte, such as a comma, quote or
// non-ASCII byte, causes it to be encoded.
bool IsPlainDisplayNameByte(char c) {
  return IsAsciiAlnum(c) || std::string_view("!#$%&*+-./_ ").find(c) != std::string_view::npos;
}

// A local part written as a quoted string: printable ASCII, inner quotes and backslashes
// escaped.
bool IsQuotedLocalPart(std::string_view local) {
  if (local.size() < 3 || local.front() != '"' || local.back() != '"') return false;
  for (std::size_t i = 1; i + 1 < local.size(); ++i) {
    char c = local[i];
    if (c == '"') return false;
    if (c == '\\') {
      // A backslash cannot escape the closing quote: "a\" is rejected.
      if (i + 2 >= local.size()) return false;
      c = local[++i];
    }
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

bool IsValidAddress(std::string_view address) {
  if (address.empty() || address.size() > 320) return false;
  // The last @ splits, so a quoted local part may hold one: "a@b"@x.
  const std::size_t at = address.rfind('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == address.size()) return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  if (!std::all_of(domain.begin(), domain.end(), IsAddressByte)) return false;
  return IsQuotedLocalPart(local) || std::all_of(local.begin(), local.end(), IsAddressByte);
}

std::string EncodeDisplayName(std::string_view name) {
  std::string_view text = TrimSpacesView(name);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = TrimSpacesView(text.substr(1, text.size() - 2));
  if (text.empty()) return std::string();
  // Text already shaped like an encoded word passes unchanged.
  if (text.size() >= 7 && text.starts_with("=?") && text.ends_with("?=")) return std::string(text);
  if (std::all_of(text.begin(), text.end(), IsPlainDisplayNameByte)) return std::string(text);
  return EncodeWordUtf8B(Utf8OrCp1252(text));
}

std::string RepairAddressList(std::string_view list, bool& anyValid, bool keepGroups) {
  std::string result;
  bool inGroup = false;
  for (Mailbox& mailbox : ParseDisplayMailboxes(list)) {
    // An empty group stays one where groups are kept, else its name stands for a mailbox.
    if (mailbox.name.empty() && mailbox.address.empty()) {
      if (keepGroups) {
        result += (result.empty() ? "" : ", ") + EncodeDisplayName(mailbox.group) + ":;";
        continue;
      }
      mailbox.name = mailbox.group;
    }
    if (StartsWithNoCase(mailbox.address, "smtp:")) mailbox.address = TrimSpaces(std::string_view(mailbox.address).substr(5));
    // anyValid is only set here, never cleared, so its starting value comes from the caller.
    if (IsValidAddress(mailbox.address)) {
      anyValid = true;
    } else {
      // Name Bob with address "bob at x" becomes name "Bob bob at x" with the placeholder address.
      if (!mailbox.address.empty()) {
        mailbox.name = TrimSpaces(mailbox.name.empty() ? mailbox.address : mailbox.name + " " + mailbox.address);
      }
      mailbox.address = std::string(kPlaceholderSenderAddress);
    }
    const std::string name = EncodeDisplayName(mailbox.name);
    const std::string group = keepGroups ? EncodeDisplayName(mailbox.group) : std::string();
    if (!result.empty()) result += ", ";
    if (!group.empty()) result += group + ": ";
    // The closing ';' is written only once a group name has opened one.
    inGroup = inGroup || !group.empty();
    result += name.empty() ? "<" + mailbox.address + ">" : name + " <" + mailbox.address + ">";
    if (inGroup && mailbox.endsGroup) {
      result += ";";
      inGroup = false;
    }
  }
  return result;
}

// The value must hold one or more <id> items separated only by white space, each containing
// exactly one @; an empty or blank value gives false.
bool IsValidMsgIdList(std::string_view value) {
  std::size_t i = 0;
  bool any = false;
  while (true) {
    while (i < value.size() && IsSpaceByte(value[i])) ++i;
    if (i == value.size()) return any;
    if (value[i] != '<') return false;
    const std::size_t close = value.find('>', i + 1);
    if (close == std::string_view::npos) return false;
    const std::string_view id = value.substr(i + 1, close - i - 1);
    if (id.empty() || std::count(id.begin(), id.end(), '@') != 1) return false;
    if (!std::all_of(id.begin(), id.end(), [](char c) { return c == '@' || IsAddressByte(c); })) return false;
    any = true;
    i = close + 1;
  }
}

}  // namespace quillfen
