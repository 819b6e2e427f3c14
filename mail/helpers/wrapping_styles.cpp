#include "mail/helpers/wrapping_styles.h"

#include <array>

#include "mail/helpers/html_markup.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kWhiteSpace = "white-space";
// Elements that wrap only at line breaks or not at all unless kWrappingSheet says otherwise.
constexpr std::array<std::string_view, 5> kUnwrappedElements = {"pre", "xmp", "listing", "plaintext", "nobr"};

struct WrappingValue {
  std::string_view written;
  std::string_view wrapping;
};
constexpr std::array<WrappingValue, 2> kWrappingValues = {{{"nowrap", "normal"}, {"pre", "pre-wrap"}}};

// Where the sheet goes: after a byte-order mark, blanks, comments, the doctype and other
// declarations, so that the doctype still leads the page.
std::size_t SheetPosition(std::string_view html) {
  std::size_t at = html.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (at < html.size()) {
    if (html_markup::IsBlank(html[at])) {
      ++at;
    } else if (html[at] == '<' && at + 1 < html.size() && (html[at + 1] == '!' || html[at + 1] == '?')) {
      at = html_markup::MarkupEnd(html, at);
    } else {
      break;
    }
  }
  return at;
}

// Whether the start tag [at, end) opens an element that kWrappingSheet is for. A td or th tag
// counts when it names nowrap anywhere, in a style too, where the sheet changes nothing.
bool WantsSheet(std::string_view html, std::size_t at, std::size_t end) {
  for (const std::string_view name : kUnwrappedElements) {
    if (html_markup::IsStartTagOf(html, at, name)) return true;
  }
  if (!html_markup::IsStartTagOf(html, at, "td") && !html_markup::IsStartTagOf(html, at, "th")) return false;
  for (std::size_t i = at; i < end; ++i) {
    if (html_markup::StartsWithIgnoringCase(html, i, "nowrap")) return true;
  }
  return false;
}

// Copies the page with its changes into out, or only finds them (out null).
class WrappingRewrite {
 public:
  WrappingRewrite(std::string_view html, std::string* out) : html_(html), out_(out) {}

  bool changed() const { return changed_; }

  void InsertSheet(std::size_t at) {
    Replace(at, at, kWrappingSheet);
  }

  // Makes the white-space values in [from, to) wrapping.
  void Values(std::size_t from, std::size_t to) {
    for (std::size_t at = from; at + kWhiteSpace.size() <= to; ++at) {
      if (!html_markup::StartsWithIgnoringCase(html_, at, kWhiteSpace) || (at > 0 && html_markup::IsCssNameByte(html_[at - 1]))) continue;
      std::size_t value = html_markup::SkipBlanks(html_, at + kWhiteSpace.size(), to);
      if (value == to || html_[value] != ':') continue;
      value = html_markup::SkipBlanks(html_, value + 1, to);
      for (const WrappingValue& known : kWrappingValues) {
        const std::size_t valueEnd = value + known.written.size();
        if (!html_markup::StartsWithIgnoringCase(html_, value, known.written) || valueEnd > to ||
            (valueEnd < to && html_markup::IsCssNameByte(html_[valueEnd]))) {
          continue;
        }
        Replace(value, valueEnd, known.wrapping);
        at = valueEnd - 1;
        break;
      }
    }
  }

  // Makes the white-space values of the style attributes of the start tag [at, end) wrapping;
  // other attributes, a title's text among them, are left as they are.
  void StyleAttributes(std::size_t at, std::size_t end) {
    html_markup::Attribute attribute;
    for (std::size_t next = html_markup::TagNameEnd(html_, at); next < end;) {
      next = html_markup::NextAttribute(html_, next, end, attribute);
      if (next == std::string_view::npos) break;
      if (platform::EqualsIgnoreAsciiCase(attribute.name, "style")) {
        Values(attribute.valueBegin, attribute.valueEnd);
      }
    }
  }

  void Finish() {
    if (out_ != nullptr) out_->append(html_.substr(done_));
  }

 private:
  void Replace(std::size_t from, std::size_t to, std::string_view text) {
    changed_ = true;
    if (out_ == nullptr) return;
    out_->append(html_.substr(done_, from - done_)).append(text);
    done_ = to;
  }

  std::string_view html_;
  std::string* out_;
  std::size_t done_ = 0;
  bool changed_ = false;
};

// Rewrites the page into out (null: only looks), with the sheet when withSheet; whether
// anything is to change, and in wantsSheet whether the page holds an element the sheet is for.
bool Rewrite(std::string_view html, std::string* out, bool withSheet, bool& wantsSheet) {
  WrappingRewrite rewrite(html, out);
  if (withSheet) rewrite.InsertSheet(SheetPosition(html));
  wantsSheet = false;
  html_markup::VisitStartTags(
      html,
      [&](std::size_t at, std::size_t end) {
        rewrite.StyleAttributes(at, end);
        wantsSheet = wantsSheet || WantsSheet(html, at, end);
      },
      [&](std::size_t from, std::size_t to) { rewrite.Values(from, to); });
  rewrite.Finish();
  return rewrite.changed() || wantsSheet;
}

}  // namespace

bool AllowWrapping(std::string_view html, std::string& wrapped) {
  bool wantsSheet = false;
  if (!Rewrite(html, nullptr, false, wantsSheet)) return false;
  std::string out;
  out.reserve(html.size() + kWrappingSheet.size() + html.size() / 16);
  Rewrite(html, &out, wantsSheet, wantsSheet);
  wrapped = std::move(out);
  return true;
}
