/*
 * Turns HTML into plain text in two passes. DropHiddenElements first cuts out head, style, script
 * and title elements. HtmlToReadableText then walks the rest tag by tag: it feeds text runs and
 * decoded references to a TextLayout and turns tags into line breaks, cell tabs or label colons.
 * TextLayout holds all output state (the text so far, whether a collapsed blank is waiting,
 * whether a break was written), and Finish must come last to squeeze empty lines and trim the
 * ends. Element names match without ASCII case; entity names match exactly.
 */
#include "mail/helpers/readable_text.h"

#include <algorithm>
#include <charconv>

#include "platform/text.h"

namespace {

constexpr bool IsSpaceByte(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
constexpr bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

constexpr std::string_view kHiddenElements[] = {"head", "style", "script", "title"};

// The hidden element whose start tag begins at html[at], or empty.
std::string_view HiddenElementAt(std::string_view html, std::size_t at) {
  // The name must be followed by a non-alphanumeric byte or the end, so "<header>" is not taken
  // for "head", while "<title>" and "<STYLE " are matched.
  for (std::string_view name : kHiddenElements) {
    const std::size_t end = at + 1 + name.size();
    if (end <= html.size() && StartsWithNoCase(html.substr(at + 1), name) &&
        (end == html.size() || !IsAsciiAlnum(html[end]))) {
      return name;
    }
  }
  return {};
}

// The position of the first "<body" start tag at or after from, or npos.
std::size_t BodyStartTag(std::string_view html, std::size_t from) {
  for (std::size_t at = html.find('<', from); at != std::string_view::npos; at = html.find('<', at + 1)) {
    const std::size_t end = at + 5;
    if (StartsWithNoCase(html.substr(at + 1), "body") && (end == html.size() || !IsAsciiAlnum(html[end]))) return at;
  }
  return std::string_view::npos;
}

// The position after the element's end tag, or the end of the text; an unclosed head ends
// where the body starts.
std::size_t AfterEndTag(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
    const std::size_t end = at + 2 + name.size();
    // The end tag's name must match in length too, so "</headline>" is skipped. The element ends
    // after the next '>', or at the end of the text when there is none.
    if (!StartsWithNoCase(html.substr(at + 2), name) || (end < html.size() && IsAsciiAlnum(html[end]))) continue;
    const std::size_t gt = html.find('>', at);
    return gt == std::string_view::npos ? html.size() : gt + 1;
  }
  // With no end tag, a head stops at the next body start tag. Any other element, such as an
  // unclosed script, runs to the end of the text and is dropped whole.
  const std::size_t body = name == "head" ? BodyStartTag(html, from) : std::string_view::npos;
  return body == std::string_view::npos ? html.size() : body;
}

struct NamedEntity {
  std::string_view name;
  char32_t code;
};
constexpr NamedEntity kNamedEntities[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026},
    {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
    {"rdquo", 0x201D}, {"laquo", 0xAB},   {"raquo", 0xBB},   {"euro", 0x20AC},  {"pound", 0xA3},
    {"yen", 0xA5},     {"cent", 0xA2},    {"sect", 0xA7},    {"deg", 0xB0},     {"middot", 0xB7},
    {"bull", 0x2022},  {"shy", 0xAD},     {"times", 0xD7},   {"auml", 0xE4},    {"ouml", 0xF6},
    {"uuml", 0xFC},    {"Auml", 0xC4},    {"Ouml", 0xD6},    {"Uuml", 0xDC},    {"szlig", 0xDF},
    {"eacute", 0xE9},  {"egrave", 0xE8},  {"aacute", 0xE1},  {"agrave", 0xE0},  {"ccedil", 0xE7},
    {"zwnj", 0x200C},  {"zwj", 0x200D},   {"ensp", 0x2002},  {"emsp", 0x2003},  {"thinsp", 0x2009},
};

constexpr std::string_view kBlockElements[] = {
    "address", "article", "aside", "blockquote", "br", "dd", "div", "dl", "dt", "footer", "form", "h1", "h2",
    "h3", "h4", "h5", "h6", "header", "hr", "li", "main", "nav", "ol", "p", "pre", "section", "table", "tbody",
    "thead", "tfoot", "tr", "ul", "caption", "center", "fieldset", "figure", "body", "html"};

void AppendCodePoint(std::string& out, char32_t code) {
  // Zero, values above U+10FFFF and surrogate halves are written as U+FFFD.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  out += platform::WideToUtf8(std::wstring(1, static_cast<wchar_t>(code)));
}

// Decodes the reference at text[at] ('&'); returns its length, 0 when it is none.
std::size_t DecodeReference(std::string_view text, std::size_t at, std::string& out) {
  const std::size_t semicolon = text.find(';', at);
  // A reference needs a ';' at most 12 bytes after the '&' and a non-empty name, so "&;" and an
  // '&' with no later ';' are not references.
  if (semicolon == std::string_view::npos || semicolon - at > 12 || semicolon == at + 1) return 0;
  const std::string_view name = text.substr(at + 1, semicolon - at - 1);
  if (name.front() == '#') {
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    // from_chars must consume every digit and fit in 32 bits. "&#x41;" gives 'A' with length 6,
    // while "&#12a;" or an overflowing number gives 0 and stays as written.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return 0;
    AppendCodePoint(out, code);
    return semicolon - at + 1;
  }
  // The named lookup is case-sensitive, so "&Auml;" and "&auml;" differ and "&AMP;" is not
  // decoded.
  for (const NamedEntity& entity : kNamedEntities) {
    if (entity.name == name) {
      AppendCodePoint(out, entity.code);
      return semicolon - at + 1;
    }
  }
  return 0;
}

// One tag: its lower-case name, whether it closes, and the text inside the brackets.
struct Tag {
  std::string name;
  bool closing = false;
  std::string_view inside;
};

Tag ReadTag(std::string_view inside) {
  Tag tag;
  tag.inside = inside;
  std::size_t i = 0;
  // Only a '/' right after '<' marks a closing tag. The name is the run of ASCII letters and
  // digits, so "!DOCTYPE" yields an empty name that no rule in HtmlToReadableText acts on.
  if (i < inside.size() && inside[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const std::size_t start = i;
  while (i < inside.size() && (IsAsciiAlnum(inside[i]))) ++i;
  tag.name = platform::AsciiLower(inside.substr(start, i - start));
  return tag;
}

bool IsBlock(const std::string& name) {
  for (std::string_view block : kBlockElements) {
    if (block == name) return true;
  }
  return false;
}

bool IsLabelCell(const Tag& tag) {
  // The whole tag text is lowered and searched for exactly class="lbl" or class=lbl, so a class
  // list holding more names does not match.
  const std::string inside = platform::AsciiLower(tag.inside);
  return inside.find("class=\"lbl\"") != std::string::npos || inside.find("class=lbl") != std::string::npos;
}

// Collects text as a browser lays it out, line by line.
class TextLayout {
 public:
  void Text(std::string_view text, bool preformatted) {
    for (const char c : text) {
      // Inside pre, every byte but '\r' is kept and each '\n' becomes a line break; nothing is
      // collapsed there.
      if (preformatted) {
        if (c == '\n') {
          LineBreak();
        } else if (c != '\r') {
          out_ += c;
        }
        pendingSpace_ = false;
        continue;
      }
      // Runs of white space collapse into one pending space. It is written only before the next
      // visible byte, never at a line start or after a tab or space, so "a \n  b" becomes "a b".
      if (IsSpaceByte(c)) {
        pendingSpace_ = true;
        continue;
      }
      if (pendingSpace_ && !out_.empty() && out_.back() != '\n' && out_.back() != '\t' && out_.back() != ' ') {
        out_ += ' ';
      }
      pendingSpace_ = false;
      out_ += c;
    }
  }
  void Decoded(std::string_view text) {
    // Decoded text is appended whole, so a decoded no-break space is never collapsed. A pending
    // space before it is kept unless the output is empty or ends in a newline or space.
    if (pendingSpace_ && !out_.empty() && out_.back() != '\n' && out_.back() != ' ') out_ += ' ';
    pendingSpace_ = false;
    out_ += text;
  }
  // Drops any pending space, so after the label colon its own trailing space is the only one.
  void Raw(std::string_view text) {
    out_ += text;
    pendingSpace_ = false;
  }
  void LineBreak() {
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
    if (!out_.empty() || emittedAny_) out_ += '\n';
    emittedAny_ = true;
    pendingSpace_ = false;
  }
  // Ends the current line unless it is empty already.
  void EndLine() {
    // Unlike LineBreak, this writes nothing at a line start, so a run of block tags yields a
    // single newline.
    if (!out_.empty() && out_.back() != '\n') LineBreak();
    pendingSpace_ = false;
  }
  void CellSeparator(std::string_view separator) {
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
    // No separator is written at a line start, so the first cell of a row gets no leading tab.
    if (!out_.empty() && out_.back() != '\n') out_ += separator;
    pendingSpace_ = false;
  }
  std::string Finish() {
    // At most one empty line in a row; no blank lines at the ends.
    std::string text;
    // newlines counts the current run of newlines, and from the third one on they are skipped, so
    // "a\n\n\n\nb" becomes "a\n\nb". Any other byte, a space included, resets the count.
    int newlines = 0;
    for (const char c : out_) {
      if (c == '\n') {
        if (++newlines > 2) continue;
      } else {
        newlines = 0;
      }
      text += c;
    }
    // Leading newlines and trailing spaces and newlines are cut, and one final newline is added.
    // Output with no other byte gives an empty string.
    const std::size_t first = text.find_first_not_of('\n');
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(" \n");
    return text.substr(first, last - first + 1) + "\n";
  }

 private:
  std::string out_;
  bool pendingSpace_ = false;
  bool emittedAny_ = false;
};

}  // namespace

std::string DropHiddenElements(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  std::size_t at = 0;
  while (at < html.size()) {
    // A '<' that starts no hidden element is copied with the text before it, and scanning resumes
    // right after it. A hidden element is skipped up to the end AfterEndTag gives.
    const std::size_t open = html.find('<', at);
    if (open == std::string_view::npos) break;
    const std::string_view name = HiddenElementAt(html, open);
    if (name.empty()) {
      text.append(html.substr(at, open + 1 - at));
      at = open + 1;
      continue;
    }
    text.append(html.substr(at, open - at));
    at = AfterEndTag(html, open, name);
  }
  if (at < html.size()) text.append(html.substr(at));
  return text;
}

std::string DecodeHtmlEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // DecodeReference appends only on success. On 0, the '&' is copied as is and the scan goes
      // on from the next byte.
      const std::size_t length = DecodeReference(text, i, out);
      if (length > 0) {
        i += length - 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string HtmlToReadableText(std::string_view page) {
  // Hidden elements are removed before any tag is read, so their text never reaches the layout.
  // html views this local copy, which must outlive the loop.
  const std::string visible = DropHiddenElements(page);
  const std::string_view html = visible;
  TextLayout layout;
  int preDepth = 0;
  bool labelCell = false;
  std::size_t at = 0;
  while (at < html.size()) {
    const std::size_t open = html.find('<', at);
    const std::string_view text = html.substr(at, (open == std::string_view::npos ? html.size() : open) - at);
    // Text between tags is split at each '&'. Plain parts are collapsed, a decoded reference goes
    // through Decoded, and an undecodable '&' is laid out as an ordinary character.
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t amp = text.find('&', i);
      layout.Text(text.substr(i, (amp == std::string_view::npos ? text.size() : amp) - i), preDepth > 0);
      if (amp == std::string_view::npos) break;
      std::string decoded;
      const std::size_t length = DecodeReference(text, amp, decoded);
      if (length == 0) {
        layout.Text("&", preDepth > 0);
        i = amp + 1;
      } else {
        layout.Decoded(decoded);
        i = amp + length;
      }
    }
    if (open == std::string_view::npos) break;
    // Comments are skipped whole, to "-->" or the end, so a '>' inside one does not end a tag.
    if (html.substr(open, 4) == "<!--") {
      const std::size_t close = html.find("-->", open + 4);
      at = close == std::string_view::npos ? html.size() : close + 3;
      continue;
    }
    const std::size_t close = html.find('>', open);
    // A '<' with no later '>' ends the conversion, and the text after it is not output.
    if (close == std::string_view::npos) break;
    const Tag tag = ReadTag(html.substr(open + 1, close - open - 1));
    at = close + 1;
    // preDepth counts nested pre elements and cannot drop below zero, so a stray "</pre>" does not
    // cancel a later "<pre>".
    if (tag.name == "pre") preDepth = std::max(0, preDepth + (tag.closing ? -1 : 1));
    // Cells are handled here and never as blocks. A new cell gets a tab unless the cell before it
    // was a label, and a closing label cell writes ": ", so "<td class=lbl>From</td><td>Ann</td>"
    // gives "From: Ann".
    if (tag.name == "td" || tag.name == "th") {
      if (!tag.closing) {
        if (!labelCell) layout.CellSeparator("\t");
        labelCell = IsLabelCell(tag);
      } else if (labelCell) {
        layout.Raw(": ");
      }
      continue;
    }
    if (tag.name == "br") {
      layout.LineBreak();
    } else if (IsBlock(tag.name)) {
      labelCell = false;
      layout.EndLine();
    }
  }
  return layout.Finish();
}
