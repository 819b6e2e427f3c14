/*
 * Parses address headers. SplitAddressList cuts a value into items at top-level commas and
 * semicolons. ParseAddress strips each item's comments, then takes the text between the first
 * unquoted '<' and the last '>' after it as the address and the text before it as the name.
 * Without brackets, text holding '@' or accepted by IsExchangeDn is the address, and anything else
 * is the name. Source routes are then cut, placeholder-domain addresses are unwrapped and marked
 * non-SMTP, and a comment fills in a missing name.
 */
#include "mail/mime/address_parser.h"

#include "mail/mime/byte_text.h"
#include "mail/mime/encoded_words.h"
#include "mail/mime/placeholder_domain.h"

namespace brantic {
namespace {

struct CommentSplit {
  std::string outside;  // quoted strings kept, comments removed
  std::string comment;  // the comments' text, escapes resolved
};

// Nested comments are tracked by depth: the outermost parentheses are dropped, inner ones are
// kept, and several comments run together. For example, `a (B (C))(D)` gives outside `a ` and
// comment `B (C)D`. Inside quotes, the backslash and its byte are both kept.
CommentSplit SeparateComments(std::string_view text) {
  CommentSplit split;
  bool quoted = false;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (depth > 0) {
      if (c == '\\') {
        if (i + 1 < text.size()) split.comment += text[++i];
      } else if (c == '(') {
        ++depth;
        split.comment += c;
      } else if (c == ')') {
        if (--depth > 0) split.comment += c;
      } else {
        split.comment += c;
      }
    } else if (quoted) {
      split.outside += c;
      if (c == '\\' && i + 1 < text.size()) split.outside += text[++i];
      else if (c == '"') quoted = false;
    } else if (c == '(') {
      depth = 1;
    } else {
      if (c == '"') quoted = true;
      split.outside += c;
    }
  }
  return split;
}

// The first "<" outside quoted strings and the last ">" after it (npos when missing).
std::pair<std::size_t, std::size_t> FindAngleBrackets(std::string_view text) {
  std::size_t open = std::string_view::npos;
  std::size_t close = std::string_view::npos;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '<' && open == std::string_view::npos) {
      open = i;
    } else if (c == '>' && open != std::string_view::npos) {
      // `close` moves to each later '>', so it ends on the last one; a backslash skips the next
      // byte only inside quotes.
      close = i;
    }
  }
  return {open, close};
}

// The end of the quoted string that opens the text (index of its closing quote), or npos.
std::size_t ClosingQuote(std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\') ++i;
    else if (text[i] == '"') return i;
  }
  return std::string_view::npos;
}

// A quoted local part at the placeholder domain: the non-SMTP address the writer wrapped.
bool UnwrapPlaceholderAddress(std::string& address) {
  if (address.size() < 2 || address.front() != '"') return false;
  const std::size_t close = ClosingQuote(address);
  if (close == std::string_view::npos) return false;
  const std::string domain = "@" + std::string(kPlaceholderMailDomain);
  // After the closing quote, the rest must equal '@' plus kPlaceholderMailDomain once trimmed and
  // lowercased; the quoted part is then unquoted into the bare address.
  if (LowerAscii(TrimWhitespace(std::string_view(address).substr(close + 1))) != domain) return false;
  address = UnquoteString(std::string_view(address).substr(0, close + 1));
  return true;
}

}  // namespace

std::vector<std::string> SplitAddressList(std::string_view value) {
  std::vector<std::string> items;
  std::string current;
  bool quoted = false;
  int commentDepth = 0;
  int angleDepth = 0;
  const auto finishItem = [&] {
    std::string item = TrimWhitespace(current);
    if (!item.empty()) items.push_back(std::move(item));
    current.clear();
  };
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // Quotes and comments are copied whole, escapes included, so separators inside them do not
    // split the item; ParseAddress handles them later.
    if (quoted || commentDepth > 0) {
      current += c;
      if (c == '\\') {
        if (i + 1 < value.size()) current += value[++i];
      } else if (quoted) {
        if (c == '"') quoted = false;
      } else if (c == '(') {
        ++commentDepth;
      } else if (c == ')') {
        --commentDepth;
      }
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '(') commentDepth = 1;
    else if (c == '<') ++angleDepth;
    else if (c == '>' && angleDepth > 0) --angleDepth;
    // Example: `Team: a@x, b@y;` gives `a@x` and `b@y`. The ':' drops `Team`, and the trailing
    // empty item is discarded.
    if (angleDepth == 0 && (c == ',' || c == ';')) {
      finishItem();
    } else if (angleDepth == 0 && c == ':') {
      current.clear();
    } else {
      current += c;
    }
  }
  finishItem();
  return items;
}

EmlAddress ParseAddress(std::string_view text) {
  const CommentSplit split = SeparateComments(text);
  const std::string_view outside = split.outside;
  const auto [open, close] = FindAngleBrackets(outside);
  std::string name;
  std::string address;
  if (open != std::string_view::npos) {
    name = TrimWhitespace(outside.substr(0, open));
    address = close != std::string_view::npos ? TrimWhitespace(outside.substr(open + 1, close - open - 1))
                                               : TrimWhitespace(outside.substr(open + 1));
  } else {
    std::string trimmed = TrimWhitespace(outside);
    if (trimmed.find('@') != std::string::npos || IsExchangeDn(trimmed)) address = std::move(trimmed);
    else name = std::move(trimmed);
  }
  // A source route such as `@a,@b:u@c` is cut to `u@c`.
  if (address.starts_with('@')) {
    const std::size_t colon = address.find(':');
    if (colon != std::string::npos) address = TrimWhitespace(std::string_view(address).substr(colon + 1));
  }
  const bool unwrapped = UnwrapPlaceholderAddress(address);
  // A comment becomes the name only when there is no name, e.g. `u@c (Ann)` gives the name `Ann`.
  if (name.empty() && !split.comment.empty()) name = TrimWhitespace(split.comment);

  EmlAddress record;
  // Quotes are removed before encoded words are decoded.
  record.name = DecodeHeaderText(UnquoteString(TrimWhitespace(name)));
  record.notSmtp = unwrapped || IsExchangeDn(address);
  record.address = std::move(address);
  return record;
}

std::vector<EmlAddress> ParseAddressList(std::string_view value) {
  std::vector<EmlAddress> records;
  for (const std::string& item : SplitAddressList(value)) {
    EmlAddress record = ParseAddress(item);
    if (!record.name.empty() || !record.address.empty()) records.push_back(std::move(record));
  }
  return records;
}

std::string UnquoteString(std::string_view text) {
  // Text shorter than two bytes, or not wrapped in quotes at both ends, is returned unchanged.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
  const std::string_view inner = text.substr(1, text.size() - 2);
  std::string result;
  result.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    // Each backslash is dropped and the byte after it kept literally, so a quoted a\"b gives a"b;
    // a backslash as the last inner byte is kept.
    if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
    result += inner[i];
  }
  return result;
}

}  // namespace brantic
