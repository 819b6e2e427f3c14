/*
 * Rewrites an HTML page so that references IsRemoteUrl judges remote become the empty data URL
 * "data:,". This covers URL attributes, srcset lists and style attributes of every start tag, plus
 * the CSS ranges the markup walker reports. Changes are gathered as Edit ranges over the original
 * text and applied in one copy by ApplyEdits. Meta elements with http-equiv refresh or link are
 * replaced whole by an empty comment, while href on a and area elements stays.
 */
#include "mail/helpers/remote_references.h"

#include <array>
#include <vector>

#include "mail/helpers/html_markup.h"
#include "mail/helpers/html_text.h"
#include "mail/helpers/readable_text.h"
#include "platform/text.h"

namespace {

// The value written in place of a remote target: a data URL with no content.
constexpr std::string_view kPlaceholder = "data:,";
// What a removed meta element becomes: nothing that could join the text around it into a tag.
constexpr std::string_view kRemovedElement = "<!---->";
constexpr std::array<std::string_view, 6> kLocalSchemes = {"data", "cid", "about", "mailto", "tel", "javascript"};
constexpr std::array<std::string_view, 18> kUrlAttributes = {
    "src",  "href",     "background", "poster", "data",       "action",     "lowsrc",  "dynsrc",  "longdesc",
    "codebase", "cite", "formaction", "icon",   "manifest",   "xlink:href", "profile", "archive", "usemap"};

// Space, control bytes and DEL are not URL bytes; bytes from 0x80 up are.
bool IsUrlByte(char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7F; }

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t begin = html_markup::SkipBlanks(text, 0, text.size());
  std::size_t end = text.size();
  while (end > begin && html_markup::IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string_view SchemeOf(std::string_view url) {
  for (std::size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    // The scheme is the run of letters, digits, '+', '-' and '.' before the first ':'. There is
    // none when ':' comes first or another byte comes before it, so "/a:b" and "a/b" have no
    // scheme.
    if (c == ':') return i == 0 ? std::string_view() : url.substr(0, i);
    if (!html_markup::IsAlnum(c) && c != '+' && c != '-' && c != '.') return std::string_view();
  }
  return std::string_view();
}

bool SrcsetIsRemote(std::string_view srcset) {
  std::size_t pos = 0;
  while (pos < srcset.size()) {
    const std::size_t comma = srcset.find(',', pos);
    // Each comma-separated candidate is trimmed and cut at its first blank, which drops its
    // descriptor. "a.png 1x, //h/b.png 2x" is remote through its second URL.
    std::string_view candidate = TrimBlanks(srcset.substr(pos, comma == std::string_view::npos ? comma : comma - pos));
    candidate = candidate.substr(0, candidate.find_first_of(" \t\r\n\f"));
    if (IsRemoteUrl(candidate)) return true;
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return false;
}

// The end of a CSS url() or string starting at `at`; value receives its text.
std::size_t ReadCssTarget(std::string_view css, std::size_t at, std::string_view& value) {
  const std::size_t i = html_markup::SkipBlanks(css, at, css.size());
  // A quoted target runs to its matching quote, or to the end when unclosed, and the returned end
  // includes the closing quote. An unquoted one stops at ')', ';' or a blank, leaving ')' outside
  // the edit.
  if (i < css.size() && (css[i] == '"' || css[i] == '\'')) {
    const std::size_t close = css.find(css[i], i + 1);
    const std::size_t end = close == std::string_view::npos ? css.size() : close;
    value = css.substr(i + 1, end - i - 1);
    return std::min(css.size(), end + 1);
  }
  std::size_t end = i;
  while (end < css.size() && css[end] != ')' && css[end] != ';' && !html_markup::IsBlank(css[end])) ++end;
  value = css.substr(i, end - i);
  return end;
}

// A change of the page: [begin, end) becomes text.
struct Edit {
  std::size_t begin;
  std::size_t end;
  std::string text;
};

// Appends the edits that replace the remote targets of the CSS at [from, to) of text.
void CssEdits(std::string_view text, std::size_t from, std::size_t to, std::vector<Edit>& edits) {
  // css is cut at to so no read passes the range, but positions stay those of the whole text, so
  // the edits hold against it.
  const std::string_view css = text.substr(0, to);
  for (std::size_t i = from; i < to; ++i) {
    std::size_t targetStart = std::string_view::npos;
    if (html_markup::StartsWithIgnoringCase(css, i, "url(")) targetStart = i + 4;
    // @import is taken here only with a quoted string; "@import url(...)" is caught when the scan
    // reaches its "url(". The results are url("data:,") and @import "data:,".
    if (html_markup::StartsWithIgnoringCase(css, i, "@import")) {
      const std::size_t j = html_markup::SkipBlanks(css, i + 7, to);
      if (j < to && (css[j] == '"' || css[j] == '\'')) targetStart = j;
    }
    if (targetStart == std::string_view::npos) continue;
    std::string_view target;
    const std::size_t end = ReadCssTarget(css, targetStart, target);
    if (!IsRemoteUrl(target)) continue;
    edits.push_back({targetStart, end, "\"" + std::string(kPlaceholder) + "\""});
    // Scanning resumes after the replaced target, which keeps the edits in ascending order.
    i = end - 1;
  }
}

// The new value of an attribute of the element `tag` when it must change.
bool RewriteAttribute(std::string_view tag, std::string_view name, std::string_view value, std::string& rewritten) {
  if (platform::EqualsIgnoreAsciiCase(name, "style")) {
    // A style value is judged on its entity-decoded text, and the rewritten CSS is escaped again
    // by the caller.
    const std::string css = DecodeHtmlEntities(value);
    rewritten = RemoveRemoteCss(css);
    return rewritten != css;
  }
  if (platform::EqualsIgnoreAsciiCase(name, "srcset") || platform::EqualsIgnoreAsciiCase(name, "imagesrcset")) {
    // One remote candidate empties the whole srcset list.
    rewritten.clear();
    return SrcsetIsRemote(DecodeHtmlEntities(value));
  }
  const bool followedLink = platform::EqualsIgnoreAsciiCase(tag, "a") || platform::EqualsIgnoreAsciiCase(tag, "area");
  // href on a and area stays unchanged; href on any other element, such as link, is judged like
  // the other URL attributes.
  if (platform::EqualsIgnoreAsciiCase(name, "href") && followedLink) return false;
  if (!platform::IsOneOfIgnoringAsciiCase(name, kUrlAttributes) || !IsRemoteUrl(value)) return false;
  rewritten = kPlaceholder;
  return true;
}

bool IsRemovedMeta(std::string_view tag, std::string_view name, std::string_view value) {
  if (!platform::EqualsIgnoreAsciiCase(tag, "meta") || !platform::EqualsIgnoreAsciiCase(name, "http-equiv")) {
    return false;
  }
  const std::string_view equiv = TrimBlanks(value);
  return platform::EqualsIgnoreAsciiCase(equiv, "refresh") || platform::EqualsIgnoreAsciiCase(equiv, "link");
}

// Appends the edits of the start tag [at, end): its rewritten attribute values, each put in
// double quotes, or the whole tag when it is a removed meta element.
void StartTagEdits(std::string_view html, std::size_t at, std::size_t end, std::vector<Edit>& edits) {
  const std::size_t tagEnd = html_markup::TagNameEnd(html, at);
  const std::string_view tag = html.substr(at + 1, tagEnd - at - 1);
  // first marks where this tag's edits begin, so a removed meta element drops any attribute edits
  // already made for it and is replaced whole.
  const std::size_t first = edits.size();
  html_markup::Attribute attribute;
  for (std::size_t next = tagEnd; next < end;) {
    next = html_markup::NextAttribute(html, next, end, attribute);
    if (next == std::string_view::npos) break;
    const std::string_view value = html.substr(attribute.valueBegin, attribute.valueEnd - attribute.valueBegin);
    if (IsRemovedMeta(tag, attribute.name, value)) {
      edits.resize(first);
      edits.push_back({at, end, std::string(kRemovedElement)});
      return;
    }
    // nameEnd is the name's end offset in html, taken from the view's position. A value starting
    // right there means the attribute had no value.
    const auto nameEnd = static_cast<std::size_t>(attribute.name.data() - html.data()) + attribute.name.size();
    if (attribute.valueBegin == nameEnd) continue;  // no value
    std::string rewritten;
    if (!RewriteAttribute(tag, attribute.name, value, rewritten)) continue;
    std::size_t begin = attribute.valueBegin;
    std::size_t valueEnd = attribute.valueEnd;
    const char quote = html[begin - 1];
    if (quote == '"' || quote == '\'') {
      --begin;
      if (valueEnd < end && html[valueEnd] == quote) ++valueEnd;
    }
    edits.push_back({begin, valueEnd, "\"" + HtmlEscape(rewritten) + "\""});
  }
}

std::string ApplyEdits(std::string_view text, const std::vector<Edit>& edits) {
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  for (const Edit& edit : edits) {
    // Copies the untouched text before each edit, then the edit's text. Edits must be sorted by
    // begin and must not overlap.
    out.append(text.substr(done, edit.begin - done)).append(edit.text);
    done = edit.end;
  }
  out.append(text.substr(done));
  return out;
}

}  // namespace

bool IsRemoteUrl(std::string_view url) {
  std::string plain;
  for (const char c : DecodeHtmlEntities(url)) {
    if (IsUrlByte(c)) plain += platform::AsciiLower(c);
  }
  // Protocol-relative URLs, with two slashes, two backslashes or one of each, are remote.
  if (plain.starts_with("//") || plain.starts_with("\\\\") || plain.starts_with("/\\") || plain.starts_with("\\/")) {
    return true;
  }
  const std::string_view scheme = SchemeOf(plain);
  if (scheme.empty()) return false;
  if (scheme == "file") {
    const std::string_view rest = std::string_view(plain).substr(5);
    return rest.starts_with("//") && !rest.starts_with("///") && !rest.starts_with("//localhost/");
  }
  // Any other scheme is remote unless it is in the local list. "c:/x" has the scheme "c" and
  // counts as remote, while a URL with no scheme, such as "img/a.png", does not.
  return !platform::IsOneOfIgnoringAsciiCase(scheme, kLocalSchemes);
}

std::string RemoveRemoteCss(std::string_view css) {
  std::vector<Edit> edits;
  CssEdits(css, 0, css.size(), edits);
  return ApplyEdits(css, edits);
}

bool RemoveRemoteReferences(std::string_view html, std::string& offline) {
  std::vector<Edit> edits;
  // The first callback gets each start tag's range and the second a CSS range; both append to the
  // same edit list.
  html_markup::VisitStartTags(
      html, [&](std::size_t at, std::size_t end) { StartTagEdits(html, at, end, edits); },
      [&](std::size_t from, std::size_t to) { CssEdits(html, from, to, edits); });
  // offline is written only when something changed; false means the page needs no rewrite.
  if (edits.empty()) return false;
  offline = ApplyEdits(html, edits);
  return true;
}
