#include "emlconv/address_repair.h"

#include <algorithm>

#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"
#include "emlconv/transfer_decoders.h"

namespace quillfen {
namespace {

bool IsAddressByte(char c) {
  return IsAsciiAlnum(c) || std::string_view("!#$%&'*+-./=?^_`{|}~").find(c) != std::string_view::npos;
}

bool IsPlainDisplayNameByte(char c) {
  return IsAsciiAlnum(c) || std::string_view("!#$%&*+-./_ ").find(c) != std::string_view::npos;
}

// An address without its "smtp:" prefix, and the display part it goes with.
struct AddressItem {
  std::string display;
  std::string address;
};

AddressItem ReadAddressItem(std::string_view item) {
  AddressItem parsed;
  const std::size_t open = item.find('<');
  const std::size_t close = item.rfind('>');
  if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
    parsed.display = std::string(item.substr(0, open));
    parsed.address = TrimSpaces(item.substr(open + 1, close - open - 1));
  } else if (item.find('@') != std::string_view::npos && item.find(' ') == std::string_view::npos) {
    parsed.address = std::string(item);
  } else {
    parsed.display = std::string(item);
  }
  if (StartsWithNoCase(parsed.address, "smtp:")) parsed.address = TrimSpaces(std::string_view(parsed.address).substr(5));
  return parsed;
}

}  // namespace

std::vector<std::string> SplitAddressList(std::string_view list) {
  std::vector<std::string> items;
  std::string current;
  bool quoted = false;
  int angleDepth = 0;
  const auto finish = [&] {
    std::string trimmed = TrimSpaces(current);
    if (!trimmed.empty()) items.push_back(std::move(trimmed));
    current.clear();
  };
  for (const char c : list) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '<') {
      ++angleDepth;
    } else if (!quoted && c == '>' && angleDepth > 0) {
      --angleDepth;
    } else if (!quoted && angleDepth == 0 && (c == ',' || c == ';')) {
      finish();
      continue;
    }
    current += c;
  }
  finish();
  return items;
}

bool IsValidAddress(std::string_view address) {
  if (address.empty() || address.size() > 320) return false;
  if (std::count(address.begin(), address.end(), '@') != 1) return false;
  if (address.front() == '@' || address.back() == '@') return false;
  return std::all_of(address.begin(), address.end(), [](char c) { return c == '@' || IsAddressByte(c); });
}

std::string EncodeDisplayName(std::string_view name) {
  std::string_view text = TrimSpacesView(name);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = TrimSpacesView(text.substr(1, text.size() - 2));
  if (text.empty()) return std::string();
  if (text.size() >= 7 && text.starts_with("=?") && text.ends_with("?=")) return std::string(text);
  if (std::all_of(text.begin(), text.end(), IsPlainDisplayNameByte)) return std::string(text);
  return EncodeWordUtf8B(Utf8OrCp1252(text));
}

std::string RepairAddressList(std::string_view list, bool& anyValid) {
  std::string result;
  for (const std::string& item : SplitAddressList(list)) {
    AddressItem parsed = ReadAddressItem(item);
    if (IsValidAddress(parsed.address)) {
      anyValid = true;
    } else {
      if (!parsed.address.empty()) {
        parsed.display = TrimSpaces(parsed.display.empty() ? parsed.address : parsed.display + " " + parsed.address);
      }
      parsed.address = std::string(kPlaceholderSenderAddress);
    }
    const std::string name = EncodeDisplayName(parsed.display);
    if (!result.empty()) result += ", ";
    result += name.empty() ? "<" + parsed.address + ">" : name + " <" + parsed.address + ">";
  }
  return result;
}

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
