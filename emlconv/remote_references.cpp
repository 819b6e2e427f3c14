/*
 * Makes mail HTML unable to load anything from the network by rewriting it in one forward scan.
 * RemoveRemoteReferences copies the text between tags and copies comments whole. It hands each
 * start tag to RewriteStartTag, which reads the attributes one by one with ReadAttribute and asks
 * RewriteAttribute whether each value must change. IsRemoteUrl decides what counts as remote, with
 * help from SchemeOf. Style attributes and the contents of style elements go through
 * RemoveRemoteCss, which finds url( and @import targets with ReadCssTarget. No state is kept
 * between calls; every function works on views of its input and builds a new string.
 */
#include "emlconv/remote_references.h"

#include "emlconv/byte_text.h"
#include "mail/helpers/readable_text.h"
#include "mail/helpers/html_text.h"

namespace quillfen {
namespace {

// An empty data URL; its scheme is in kLocalSchemes, so IsRemoteUrl counts the placeholder itself
// as local.
constexpr std::string_view kPlaceholder = "data:,";
// Compared with the lower-cased scheme in IsRemoteUrl, so entries must be lower case.
constexpr std::string_view kLocalSchemes[] = {"data", "cid", "about", "mailto", "tel", "javascript"};
// Attributes that carry one URL. They are compared with the lower-cased attribute name, so entries
// must be lower case; style and srcset are handled apart in RewriteAttribute.
constexpr std::string_view kUrlAttributes[] = {"src",      "href",   "background", "poster",   "data",
                                               "action",   "lowsrc", "dynsrc",     "longdesc", "codebase",
                                               "cite",     "formaction", "icon",   "manifest", "xlink:href",
                                               "profile",  "archive", "usemap"};

// Links that load nothing until the reader follows them.
bool IsFollowedLink(std::string_view tag) { return tag == "a" || tag == "area"; }

bool IsUrlAttribute(std::string_view name) {
  for (std::string_view attribute : kUrlAttributes) {
    if (attribute == name) return true;
  }
  return false;
}

// Views into the page being scanned, valid only while that text lives.
struct Attribute {
  std::string_view name;   // as written
  std::string_view value;  // without quotes
  bool hasValue = false;
};

// Reads one attribute at html[at]; returns the position after it.
std::size_t ReadAttribute(std::string_view html, std::size_t at, Attribute& attribute) {
  // The name runs up to white space, '=', '>' or '/'.
  std::size_t i = at;
  while (i < html.size() && !IsSpaceByte(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
  // Forces at least one byte of progress, so the attribute loop in RewriteStartTag cannot stall on
  // a stray byte.
  if (i == at) ++i;  // a lone '/' or stray byte
  attribute.name = html.substr(at, i - at);
  std::size_t j = i;
  while (j < html.size() && IsSpaceByte(html[j])) ++j;
  // Without '=' the attribute has no value; the returned position is right after the name, and the
  // spaces after it are left for the caller to copy.
  if (j >= html.size() || html[j] != '=') return i;
  ++j;
  while (j < html.size() && IsSpaceByte(html[j])) ++j;
  attribute.hasValue = true;
  // A quoted value may hold '>' without ending the tag. An unclosed quote takes the rest of the
  // page as the value.
  if (j < html.size() && (html[j] == '"' || html[j] == '\'')) {
    const std::size_t close = html.find(html[j], j + 1);
    const std::size_t end = close == std::string_view::npos ? html.size() : close;
    attribute.value = html.substr(j + 1, end - j - 1);
    return std::min(html.size(), end + 1);
  }
  // An unquoted value ends only at white space or '>', so a '/' is part of it, as in
  // src=//x/a.png/>.
  std::size_t end = j;
  while (end < html.size() && !IsSpaceByte(html[end]) && html[end] != '>') ++end;
  attribute.value = html.substr(j, end - j);
  return end;
}

// Splits the list at commas, trims each candidate and keeps only its URL, dropping descriptors
// such as "2x". True as soon as any candidate is remote; for example, "a.png 1x, //cdn/b.png 2x"
// is true because of "//cdn/b.png".
bool SrcsetIsRemote(std::string_view srcset) {
  std::size_t pos = 0;
  while (pos < srcset.size()) {
    const std::size_t comma = srcset.find(',', pos);
    std::string_view candidate = TrimSpacesView(srcset.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    candidate = candidate.substr(0, candidate.find_first_of(" \t\r\n"));
    if (IsRemoteUrl(candidate)) return true;
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return false;
}

// The attribute's new value when it must change.
bool RewriteAttribute(std::string_view tag, std::string_view name, std::string_view value, std::string& rewritten) {
  // The value is decoded first so that url( written with character references is still found. The
  // result counts as changed only when some target was actually replaced; otherwise the original
  // bytes are kept.
  if (name == "style") {
    rewritten = RemoveRemoteCss(DecodeHtmlEntities(value));
    return rewritten != DecodeHtmlEntities(value);
  }
  // Any remote candidate empties the whole attribute, including its local candidates.
  if (name == "srcset" || name == "imagesrcset") {
    rewritten.clear();
    return SrcsetIsRemote(DecodeHtmlEntities(value));
  }
  // href on a and area is left as written, because it loads nothing until the reader follows it.
  if (name == "href" && IsFollowedLink(tag)) return false;
  // IsRemoteUrl decodes entities itself, so the raw value is passed.
  if (!IsUrlAttribute(name) || !IsRemoteUrl(value)) return false;
  rewritten = kPlaceholder;
  return true;
}

// Only http-equiv on meta matters. The value is trimmed and lower-cased but not entity-decoded,
// and a match drops the whole tag.
bool IsRemovedMeta(std::string_view tag, std::string_view name, std::string_view value) {
  if (tag != "meta" || name != "http-equiv") return false;
  const std::string equiv = ToLowerAscii(TrimSpacesView(value));
  return equiv == "refresh" || equiv == "link";
}

// Copies the start tag html[open..close) with its attributes rewritten; false when the whole
// tag is to be dropped.
bool RewriteStartTag(std::string_view html, std::size_t open, std::size_t& end, std::string& out) {
  // The tag name is letters, digits, ':' and '-'. It is lower-cased for the checks, while the copy
  // keeps it as written.
  std::size_t i = open + 1;
  while (i < html.size() && (IsAsciiAlnum(html[i]) || html[i] == ':' || html[i] == '-')) ++i;
  const std::string tag = ToLowerAscii(html.substr(open + 1, i - open - 1));
  std::string copy(html.substr(open, i - open));
  bool drop = false;
  // Stops at the first '>' outside a quoted value, or at the end of the page.
  while (i < html.size() && html[i] != '>') {
    if (IsSpaceByte(html[i]) || html[i] == '/') {
      copy += html[i++];
      continue;
    }
    Attribute attribute;
    const std::size_t next = ReadAttribute(html, i, attribute);
    const std::string name = ToLowerAscii(attribute.name);
    std::string rewritten;
    // Dropping only raises a flag; the loop still reads to the tag's end so that the caller skips
    // the whole tag.
    if (IsRemovedMeta(tag, name, attribute.value)) drop = true;
    // A rewritten attribute is written back with its original name and a double-quoted, escaped
    // value. Every other attribute is copied byte for byte, quotes included.
    if (attribute.hasValue && RewriteAttribute(tag, name, attribute.value, rewritten)) {
      copy += attribute.name;
      copy += "=\"" + HtmlEscape(rewritten) + "\"";
    } else {
      copy += html.substr(i, next - i);
    }
    i = next;
  }
  // For an unclosed tag, end is the page's end and no '>' is added.
  end = std::min(html.size(), i + 1);
  if (i < html.size()) copy += '>';
  if (!drop) out += copy;
  return !drop;
}

std::string_view SchemeOf(std::string_view url) {
  for (std::size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return i == 0 ? std::string_view() : url.substr(0, i);
    if (!IsAsciiAlnum(c) && c != '+' && c != '-' && c != '.') return std::string_view();
  }
  return std::string_view();
}

// The end of a CSS url() or string starting at at; value receives its text.
std::size_t ReadCssTarget(std::string_view css, std::size_t at, std::string_view& value) {
  // Leading white space is skipped. A quoted target ends past its closing quote, or at the end
  // when unclosed.
  std::size_t i = at;
  while (i < css.size() && IsSpaceByte(css[i])) ++i;
  if (i < css.size() && (css[i] == '"' || css[i] == '\'')) {
    const std::size_t close = css.find(css[i], i + 1);
    const std::size_t end = close == std::string_view::npos ? css.size() : close;
    value = css.substr(i + 1, end - i - 1);
    return std::min(css.size(), end + 1);
  }
  // An unquoted target stops before ')', ';' or white space, so a closing ')' stays in place after
  // the replacement.
  std::size_t end = i;
  while (end < css.size() && css[end] != ')' && css[end] != ';' && !IsSpaceByte(css[end])) ++end;
  value = css.substr(i, end - i);
  return end;
}

}  // namespace

bool IsRemoteUrl(std::string_view url) {
  std::string plain;
  for (const char c : DecodeHtmlEntities(url)) {
    if (static_cast<unsigned char>(c) > 0x20 && c != 0x7F) plain += c;
  }
  const std::string lower = ToLowerAscii(plain);
  // Protocol-relative forms, with any mix of forward and back slashes, always count as remote.
  if (lower.starts_with("//") || lower.starts_with("\\\\") || lower.starts_with("/\\") || lower.starts_with("\\/")) {
    return true;
  }
  const std::string_view scheme = SchemeOf(lower);
  // No scheme means a relative reference, which is local.
  if (scheme.empty()) return false;
  if (scheme == "file") {
    const std::string_view rest = std::string_view(lower).substr(5);
    return rest.starts_with("//") && !rest.starts_with("///") && !rest.starts_with("//localhost/");
  }
  // Any scheme that is not listed, known or not, counts as remote.
  for (std::string_view local : kLocalSchemes) {
    if (scheme == local) return false;
  }
  return true;
}

std::string RemoveRemoteCss(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  std::size_t copied = 0;
  // Scans byte by byte. copied marks how much of css has already gone to out.
  for (std::size_t i = 0; i < css.size(); ++i) {
    std::size_t targetStart = std::string_view::npos;
    // url( is matched in any case, and its target begins right after the parenthesis.
    if (StartsWithNoCase(css.substr(i), "url(")) targetStart = i + 4;
    // Only a quoted @import target is taken here; an @import url(...) is caught later at its url(
    // match.
    if (StartsWithNoCase(css.substr(i), "@import")) {
      std::size_t j = i + 7;
      while (j < css.size() && IsSpaceByte(css[j])) ++j;
      if (j < css.size() && (css[j] == '"' || css[j] == '\'')) targetStart = j;
    }
    if (targetStart == std::string_view::npos) continue;
    std::string_view target;
    const std::size_t end = ReadCssTarget(css, targetStart, target);
    // A local target is left in place and is copied later with the text around it.
    if (!IsRemoteUrl(target)) continue;
    // Copies up to the target, then writes the quoted placeholder in its stead. For example,
    // url('//x/y') becomes url("data:,"), and white space between "(" and the target is dropped.
    out.append(css.substr(copied, targetStart - copied));
    out += '"';
    out += kPlaceholder;
    out += '"';
    copied = end;
    // Resumes the scan right after the replaced target; end is always past i here because a remote
    // target is never empty.
    i = end - 1;
  }
  out.append(css.substr(std::min(copied, css.size())));
  return out;
}

std::string RemoveRemoteReferences(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  std::size_t at = 0;
  while (at < html.size()) {
    const std::size_t open = html.find('<', at);
    // A missing '<', or one as the very last byte, ends the scan; the tail is copied below.
    if (open == std::string_view::npos || open + 1 >= html.size()) break;
    out.append(html.substr(at, open - at));
    // Comments are copied as written, and an unclosed comment runs to the end of the page.
    if (html.substr(open, 4) == "<!--") {
      const std::size_t close = FindBytes(html, "-->", open + 4);
      at = close == std::string_view::npos ? html.size() : close + 3;
      out.append(html.substr(open, at - open));
      continue;
    }
    // End tags, declarations and any '<' not followed by a letter copy only the '<'. The scan
    // resumes after it, so the rest of such a tag passes through as text.
    if (!IsAsciiLetter(html[open + 1])) {
      out += '<';
      at = open + 1;
      continue;
    }
    std::size_t end = open;
    const bool kept = RewriteStartTag(html, open, end, out);
    at = end;
    // Matches exactly the tag name "style" in any case. Its contents up to "</style", or to the
    // end of the page, are rewritten as CSS; the loop jumps from one '<' to the next.
    if (kept && StartsWithNoCase(html.substr(open + 1), "style") &&
        (open + 6 >= html.size() || !IsAsciiAlnum(html[open + 6]))) {
      std::size_t close = at;
      while (close < html.size() && !StartsWithNoCase(html.substr(close), "</style")) {
        close = html.find('<', close + 1);
        if (close == std::string_view::npos) close = html.size();
      }
      out += RemoveRemoteCss(html.substr(at, close - at));
      at = close;
    }
  }
  if (at < html.size()) out.append(html.substr(at));
  return out;
}

}  // namespace quillfen
