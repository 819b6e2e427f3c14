/*
 * Converts between a RegistryTree and the text of a registry export. Parsing walks the lines
 * through one LineReader. A section line selects the key, creating it, and the value lines that
 * follow go into that key; a rejected section clears the key so its values are dropped. A value
 * line may also pull continuation lines from the same reader. Formatting walks the tree's keys in
 * map order and writes each value as quoted text, dword or a hex list, falling back to hex(<type>)
 * when the bytes have no other form, in the shapes the parser reads back.
 */
#include "platform/registry_text.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/text.h"

namespace platform {
namespace {

// Only FormatRegistryText writes this line. The parser never checks it, because the header starts
// with none of '[', '"' or '@' and is skipped like any other such line.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRootName = "HKEY_CURRENT_USER";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// A continuation line starts with two blanks and takes three characters per "xx," byte, so it
// holds at most 25 bytes: 2 + 25 * 3 = 77, and a 26th byte would make 80.
constexpr std::size_t kHexLineWidth = 77;  // the "\" after it ends the line at column 78
constexpr std::string_view kBlanks = " \t";

std::string_view TrimLeft(std::string_view text) { return TrimStart(text, kBlanks); }
std::string_view TrimRight(std::string_view text) { return TrimEnd(text, kBlanks); }

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Hands out the lines of a text without their CR LF or LF ends.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // Once pos_ reaches the end this returns false. Empty text therefore gives no lines, and text
  // ending in "\n" gives no trailing empty line. A last line without "\n" is still returned.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (line.ends_with('\r')) line.remove_suffix(1);
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Reads a quoted text starting at text[pos] == '"'. Only \\ and \" are escapes; any other
// backslash stands for itself. On success pos is just past the closing quote.
bool ReadQuoted(std::string_view text, std::size_t& pos, std::string& out) {
  out.clear();
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    // An escape consumes the backslash and keeps only the next character, so "a\\b\"c" reads as
    // a\b"c. A backslash before any other character, as in \n, stays as two characters.
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) ++i;
    out += text[i];
  }
  // With no closing quote the read fails and pos is left unchanged.
  return false;
}

template <typename Number>
bool ParseHexNumber(std::string_view digits, Number& number) {
  // The cap rejects more digits than the type holds, even leading zeros: "0ff" fails as a byte,
  // and a DWORD takes at most 8 digits. from_chars with base 16 takes no "0x", sign or leading
  // blank. The end check rejects trailing characters, as in "1g".
  if (digits.empty() || digits.size() > 2 * sizeof(Number)) return false;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
  return result.ec == std::errc() && result.ptr == digits.data() + digits.size();
}

// "00,ff,1a" with blanks allowed around the bytes and one trailing comma tolerated.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view list) {
  std::vector<std::uint8_t> bytes;
  list = TrimRight(TrimLeft(list));
  // Only one trailing comma is dropped. "00,," leaves "00," whose empty last piece fails
  // ParseHexNumber, so the whole list fails. A list of blanks only gives an empty value.
  if (list.ends_with(',')) list.remove_suffix(1);
  if (list.empty()) return bytes;
  std::size_t start = 0;
  // Using <= lets the last piece run to the end of the list, after which start becomes size + 1
  // and the loop stops. For example, "00, ff" splits into "00" and " ff", which are trimmed and
  // give the bytes 00 and ff.
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    std::uint8_t byte = 0;
    if (!ParseHexNumber(TrimRight(TrimLeft(list.substr(start, end - start))), byte)) return std::nullopt;
    bytes.push_back(byte);
    start = end + 1;
  }
  return bytes;
}

// The data after "=": a quoted text, dword:, hex: or hex(<type>):. Anything else (including
// the "-" that deletes a value in an import file) is not a value.
std::optional<RegistryValue> ParseData(std::string_view data) {
  if (data.starts_with('"')) {
    std::size_t pos = 0;
    std::string text;
    // Anything but blanks after the closing quote rejects the value. The text goes through a wide
    // string so that StringValue re-encodes it as UTF-16LE and adds the terminator.
    if (!ReadQuoted(data, pos, text) || !TrimLeft(data.substr(pos)).empty()) return std::nullopt;
    return StringValue(Utf8ToWide(text));
  }
  if (StartsWithIgnoreCase(data, "dword:")) {
    std::uint32_t number = 0;
    // Only trailing blanks are trimmed, so a blank after "dword:" fails. "dword:0000002a" gives
    // 42.
    if (!ParseHexNumber(TrimRight(data.substr(6)), number)) return std::nullopt;
    return DwordValue(number);
  }
  RegistryType type = RegistryType::Binary;
  std::string_view bytes;
  if (StartsWithIgnoreCase(data, "hex:")) {
    bytes = data.substr(4);
  } else if (StartsWithIgnoreCase(data, "hex(")) {
    const std::size_t close = data.find("):");
    std::uint32_t number = 0;
    // The type is the hex number between "hex(" and "):". For example, "hex(2):41,00,00,00" keeps
    // type number 2, although RegistryType does not name it, with the bytes 41 00 00 00.
    if (close == std::string_view::npos || !ParseHexNumber(data.substr(4, close - 4), number)) {
      return std::nullopt;
    }
    type = static_cast<RegistryType>(number);
    bytes = data.substr(close + 2);
  } else {
    return std::nullopt;
  }
  auto parsed = ParseHexBytes(bytes);
  if (!parsed) return std::nullopt;
  return RegistryValue{type, std::move(*parsed)};
}

// A value line: "name"=data or @=data. A hex list may go on over lines ending in "\".
void ParseValueLine(std::string_view line, LineReader& reader, RegistryKeyData* key) {
  std::string name;
  std::size_t pos = 0;
  if (line.starts_with('@')) {
    pos = 1;
  } else if (!ReadQuoted(line, pos, name)) {
    return;
  }
  std::string_view rest = TrimLeft(line.substr(pos));
  if (!rest.starts_with('=')) return;
  std::string data(TrimRight(TrimLeft(rest.substr(1))));
  std::string_view next;
  // Only data starting with "hex" continues onto the next line, so a quoted text ending in a
  // backslash stands as it is. Each step drops the "\" and appends the next line, trimmed. These
  // lines are consumed even when the value is dropped later, so they are never read as lines of
  // their own.
  while (StartsWithIgnoreCase(data, "hex") && data.ends_with('\\') && reader.Next(next)) {
    data.pop_back();
    data += TrimRight(TrimLeft(next));
  }
  // key is null before the first section and under a rejected one, so such values are read past
  // and dropped. A name with control characters is dropped too. "@" leaves the name empty, which
  // is the default value.
  if (key == nullptr || !IsValidValueName(name)) return;
  if (auto value = ParseData(data)) key->SetValue(name, std::move(*value));
}

// "[HKEY_CURRENT_USER\path]": the key, created in the tree. Sections of other roots, of
// invalid paths and deleting sections ("[-...]") give no key.
RegistryKeyData* ParseSection(std::string_view line, RegistryTree& tree) {
  line = TrimRight(line);
  if (!line.ends_with(']')) return nullptr;
  // The caller has checked the '[' and this function the ']', so inner is the text between them.
  // "[-HKEY_CURRENT_USER\a]" fails the root comparison because of its '-'. Without a "\", the
  // whole inner text is compared and the path is empty, giving the root.
  const std::string_view inner = line.substr(1, line.size() - 2);
  const std::size_t separator = inner.find('\\');
  if (!EqualsIgnoreAsciiCase(inner.substr(0, separator), kRootName)) return nullptr;
  const std::string_view path = separator == std::string_view::npos ? std::string_view() : inner.substr(separator + 1);
  if (!IsValidKeyPath(path)) return nullptr;
  bool created = false;
  return &tree.CreateKey(path, created);
}

// The text form of REG_SZ bytes: one terminator at the end, no NUL before it, valid
// UTF-16 and nothing that breaks or hides in a line.
std::optional<std::string> TextForm(const std::vector<std::uint8_t>& data) {
  // The value needs exactly one terminator. The data must end in 00 00, and the loop rejects units
  // below 0x20, so no NUL unit comes earlier. For example, 41 00 00 00 gives the text "A".
  if (data.size() < 2 || data.size() % 2 != 0 || data[data.size() - 1] != 0 || data[data.size() - 2] != 0) {
    return std::nullopt;
  }
  std::u16string units;
  for (std::size_t i = 0; i + 2 < data.size(); i += 2) {
    const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    // Control characters other than tab would break a line or hide inside it.
    if ((unit < 0x20 && unit != u'\t') || unit == 0x7F) return std::nullopt;
    units += unit;
  }
  std::string text = Utf16ToUtf8(units);
  // A lone surrogate converts to U+FFFD, so the round trip differs and the value is written as a
  // hex list instead of altered text.
  if (Utf8ToUtf16(text) != units) return std::nullopt;
  return text;
}

void AppendHexList(std::string& out, std::string line, const std::vector<std::uint8_t>& data) {
  bool lineHasBytes = false;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char piece[4];
    std::snprintf(piece, sizeof piece, i + 1 < data.size() ? "%02x," : "%02x", data[i]);
    // lineHasBytes keeps at least one byte on every line, so a long name is never followed by a
    // line that holds only its prefix and "\".
    if (lineHasBytes && line.size() + std::string_view(piece).size() > kHexLineWidth) {
      out += line;
      out += "\\\n";
      line = "  ";
    }
    line += piece;
    lineHasBytes = true;
  }
  out += line;
}

void AppendValue(std::string& out, std::string_view name, const RegistryValue& value) {
  std::string line = name.empty() ? std::string("@") : QuoteWithBackslashes(name);
  line += '=';
  if (value.type == RegistryType::String) {
    if (const auto text = TextForm(value.data)) {
      out += line + QuoteWithBackslashes(*text);
      return;
    }
  }
  // A DWORD whose data is not 4 bytes long falls through to hex(4): so its bytes are kept. The
  // number 7 is written as dword:00000007.
  if (value.type == RegistryType::Dword && value.data.size() == 4) {
    char number[16];
    std::snprintf(number, sizeof number, "dword:%08x",
                  static_cast<unsigned>(NumberFromRegistryBytes(value.data)));
    out += line + number;
    return;
  }
  if (value.type == RegistryType::Binary) {
    line += "hex:";
  } else {
    char prefix[24];
    // %x writes the type in hex, as the parser reads it: type 2 gives "hex(2):".
    std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
    line += prefix;
  }
  AppendHexList(out, std::move(line), value.data);
}

}  // namespace

RegistryTree ParseRegistryText(std::string_view text) {
  // Dropping the byte order mark lets the first line be matched like the others.
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  RegistryTree tree;
  RegistryKeyData* key = nullptr;
  LineReader reader(text);
  std::string_view line;
  while (reader.Next(line)) {
    line = TrimLeft(line);
    if (line.starts_with('[')) {
      // A rejected section sets key to null, so the values under it are not added to the key of
      // the previous section.
      key = ParseSection(line, tree);
    } else if (line.starts_with('"') || line.starts_with('@')) {
      ParseValueLine(line, reader, key);
    }
  }
  return tree;
}

std::string FormatRegistryText(const RegistryTree& tree) {
  std::string out(kHeader);
  out += "\n\n";
  for (const auto& [folded, key] : tree.Keys()) {
    // The root is written only when it has values, while any other key is written even when empty,
    // so that reading the text creates it again.
    if (key.path.empty() && key.values.empty()) continue;
    out += '[';
    out += kRootName;
    if (!key.path.empty()) out += '\\' + key.path;
    out += "]\n";
    for (const auto& [name, value] : key.values) {
      AppendValue(out, name, value);
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

}  // namespace platform
