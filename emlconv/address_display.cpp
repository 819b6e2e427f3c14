#include "emlconv/address_display.h"

#include <string>

#include "emlconv/byte_text.h"
#include "emlconv/encoded_words.h"
#include "emlconv/header_texts.h"
#include "mail/mime/display_name.h"

namespace quillfen {
namespace {

// Follows quoted strings (with their escapes) and comments, nested ones too, through a
// header value byte by byte.
class QuoteAndCommentState {
 public:
  // Steps over the byte at `at` (and the byte an escape hides, moving `at` on); true when the
  // byte lies outside every quoted string and comment and opens none.
  bool AtTopLevel(std::string_view value, std::size_t& at) {
    const char c = value[at];
    if (c == '\\' && (inQuote_ || commentDepth_ > 0)) {
      ++at;
      return false;
    }
    if (inQuote_) {
      inQuote_ = c != '"';
      return false;
    }
    if (c == '(') {
      ++commentDepth_;
      return false;
    }
    if (commentDepth_ > 0) {
      if (c == ')') --commentDepth_;
      return false;
    }
    if (c == '"') {
      inQuote_ = true;
      return false;
    }
    return true;
  }

 private:
  int commentDepth_ = 0;
  bool inQuote_ = false;
};

// The first `wanted` at or after `from` outside quoted strings and comments, or npos: a
// quoted name "Payroll <payroll@x>" holds no angle bracket of the address.
std::size_t FindAtTopLevel(std::string_view value, char wanted, std::size_t from = 0) {
  QuoteAndCommentState state;
  for (std::size_t at = from; at < value.size(); ++at) {
    if (state.AtTopLevel(value, at) && value[at] == wanted) return at;
  }
  return std::string_view::npos;
}

// Scans one address header at the top level: quotes, comments and angle brackets hide
// the separators inside them.
class AddressScanner {
 public:
  explicit AddressScanner(std::string_view value) : value_(value) {}

  // The next item up to a top-level ',', ':' or ';' (returned in separator, 0 at the end).
  bool Next(std::string_view& item, char& separator) {
    if (pos_ > value_.size()) return false;
    const std::size_t start = pos_;
    QuoteAndCommentState state;
    bool inAngle = false;
    for (; pos_ < value_.size(); ++pos_) {
      if (!state.AtTopLevel(value_, pos_)) continue;
      const char c = value_[pos_];
      if (c == '<') {
        inAngle = true;
      } else if (c == '>') {
        inAngle = false;
      } else if (!inAngle && (c == ',' || c == ';' || c == ':')) {
        break;
      }
    }
    const std::size_t end = std::min(pos_, value_.size());
    item = value_.substr(start, end - start);
    separator = pos_ < value_.size() ? value_[pos_] : '\0';
    ++pos_;
    return true;
  }

 private:
  std::string_view value_;
  std::size_t pos_ = 0;
};

// The text with comments removed (comments collected in lastComment) and quoted strings
// unquoted, or kept as written for an address ("a b"@x is another address than a b@x); runs
// of white space become one blank.
std::string PlainPhrase(std::string_view text, std::string* lastComment = nullptr, bool keepQuotes = false) {
  std::string out;
  std::string comment;
  int commentDepth = 0;
  bool inQuote = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size() && (inQuote || commentDepth > 0)) {
      if (keepQuotes && commentDepth == 0) out += c;
      c = text[++i];
      (commentDepth > 0 ? comment : out) += c;
      continue;
    }
    if (commentDepth > 0) {
      if (c == '(') ++commentDepth;
      if (c == ')' && --commentDepth == 0) {
        if (lastComment != nullptr) *lastComment = TrimSpaces(comment);
        comment.clear();
        continue;
      }
      comment += c;
    } else if (c == '"') {
      inQuote = !inQuote;
      if (keepQuotes) out += c;
    } else if (c == '(' && !inQuote) {
      commentDepth = 1;
    } else if (IsSpaceByte(c) && !(keepQuotes && inQuote)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return TrimSpaces(out);
}

// The first mailbox of the item; `rest` is what follows its closing angle bracket, empty
// for a mailbox without angle brackets.
Mailbox ReadMailbox(std::string_view item, std::string_view& rest) {
  Mailbox mailbox;
  rest = {};
  const std::size_t open = FindAtTopLevel(item, '<');
  const std::size_t close = open == std::string_view::npos ? open : FindAtTopLevel(item, '>', open + 1);
  if (open != std::string_view::npos && close != std::string_view::npos) {
    mailbox.name = PlainPhrase(item.substr(0, open));
    std::string_view route = item.substr(open + 1, close - open - 1);
    const std::size_t routeEnd = route.starts_with('@') ? route.find(':') : std::string_view::npos;
    if (routeEnd != std::string_view::npos) route.remove_prefix(routeEnd + 1);
    mailbox.address = PlainPhrase(route, nullptr, true);
    rest = item.substr(close + 1);
    return mailbox;
  }
  std::string comment;
  mailbox.address = PlainPhrase(item, &comment, true);
  // A comment alone is no mailbox.
  if (!mailbox.address.empty()) mailbox.name = comment;
  return mailbox;
}

void AddMailbox(std::vector<Mailbox>& mailboxes, Mailbox mailbox) {
  if (!mailbox.name.empty() || !mailbox.address.empty()) mailboxes.push_back(std::move(mailbox));
}

// The item's mailboxes: the first, then every address written after its closing angle
// bracket ("Payroll <p@x> <a@y>" holds two), so that none is hidden behind another.
std::vector<Mailbox> ReadMailboxes(std::string_view item) {
  std::vector<Mailbox> mailboxes;
  std::string_view rest;
  AddMailbox(mailboxes, ReadMailbox(item, rest));
  while (!rest.empty()) {
    Mailbox next = ReadMailbox(rest, rest);
    if (next.address.find('@') != std::string::npos) AddMailbox(mailboxes, std::move(next));
  }
  return mailboxes;
}

// Marks the group's last member; an empty group is an item without name or address that
// starts and ends it.
void EndGroup(std::vector<Mailbox>& mailboxes, std::size_t groupStart, const std::string& groupName) {
  if (mailboxes.size() > groupStart) {
    mailboxes.back().endsGroup = true;
  } else if (!groupName.empty()) {
    mailboxes.push_back({"", "", groupName, true});
  }
}

// The end of the encoded word "=?charset?x?text?=" at `at`, or `at` when none starts there.
std::size_t EncodedWordEnd(std::string_view value, std::size_t at) {
  if (value.compare(at, 2, "=?") != 0) return at;
  const std::size_t charsetEnd = value.find('?', at + 2);
  if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= value.size() || value[charsetEnd + 2] != '?') return at;
  const std::size_t close = value.find("?=", charsetEnd + 3);
  return close == std::string_view::npos ? at : close + 2;
}

// The end of the run of encoded words at `at`, blanks between them included; `at` when none
// starts there.
std::size_t EncodedRunEnd(std::string_view value, std::size_t at) {
  std::size_t end = EncodedWordEnd(value, at);
  if (end == at) return at;
  for (;;) {
    std::size_t next = end;
    while (next < value.size() && IsSpaceByte(value[next])) ++next;
    const std::size_t wordEnd = EncodedWordEnd(value, next);
    if (wordEnd == next) return end;
    end = wordEnd;
  }
}

}  // namespace

std::string DecodeAddressHeaderWords(std::string_view value) {
  std::string shown;
  bool quotedAny = false;
  std::size_t done = 0;
  bool inQuote = false;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] == '\\' && inQuote) {
      ++at;
      continue;
    }
    if (value[at] == '"') inQuote = !inQuote;
    const std::size_t runEnd = inQuote ? at : EncodedRunEnd(value, at);
    if (runEnd == at) continue;
    const std::string text = DecodeHeaderWords(value.substr(at, runEnd - at));
    if (text.find_first_of(brantic::kNameSplitters) != std::string::npos) {
      shown += DecodeHeaderWords(value.substr(done, at - done)) + brantic::ShownDisplayName(text);
      done = runEnd;
      quotedAny = true;
    }
    at = runEnd - 1;
  }
  // Without a quoted run the value is decoded whole, as any other header.
  return brantic::WithoutBidiControls(quotedAny ? shown + DecodeHeaderWords(value.substr(done))
                                                : DecodeHeaderWords(value));
}

std::vector<Mailbox> ParseDisplayMailboxes(std::string_view value) {
  std::vector<Mailbox> mailboxes;
  AddressScanner scanner(value);
  std::string_view item;
  char separator = 0;
  std::string groupName;
  bool inGroup = false;
  bool afterGroup = false;  // between a group's end and the next comma
  std::size_t groupStart = 0;
  while (scanner.Next(item, separator)) {
    if (separator == ':' && !inGroup) {
      groupName = PlainPhrase(item);
      inGroup = true;
      afterGroup = false;
      groupStart = mailboxes.size();
      continue;
    }
    for (Mailbox& mailbox : ReadMailboxes(item)) {
      if (inGroup && mailboxes.size() == groupStart) mailbox.group = groupName;
      // Text after a group's end that names no address is not a mailbox.
      if (!(afterGroup && mailbox.address.find('@') == std::string::npos)) mailboxes.push_back(std::move(mailbox));
    }
    afterGroup = afterGroup && separator != ',';
    if (separator == ';' && inGroup) {
      EndGroup(mailboxes, groupStart, groupName);
      inGroup = false;
      afterGroup = true;
    }
  }
  if (inGroup) EndGroup(mailboxes, groupStart, groupName);
  return mailboxes;
}

}  // namespace quillfen
