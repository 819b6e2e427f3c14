#include "mail/rtf/rtf_text_walker.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "mail/rtf/rtf_text_builder.h"
#include "mail/rtf/rtf_tokenizer.h"

namespace brantic {
namespace {

// Deeper groups share the state of the deepest kept one.
constexpr std::size_t kMaxGroupDepth = 512;

struct GroupState {
  bool skipped = false;    // a destination without body text
  bool htmlTag = false;    // inside \*\htmltag
  bool htmlRtf = false;    // between \htmlrtf and \htmlrtf0
  bool fontTable = false;  // inside \fonttbl
  int unicodeSkip = 1;     // \ucN
  unsigned codePage = 0;   // of the selected font; 0: the document's
};

// These are skipped only when the word opens its group, as in {\fonttbl ...}. The same word
// elsewhere in a group is not a destination.
constexpr std::array<std::string_view, 24> kSkippedDestinations = {
    "fonttbl",  "colortbl", "stylesheet", "info",     "pict",      "object",     "header",      "footer",
    "headerl",  "headerr",  "headerf",    "footerl",  "footerr",   "footerf",    "fldinst",     "themedata",
    "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "latentstyles", "datastore", "filetbl"};

struct Special {
  std::string_view word;
  char32_t codePoint;
};

constexpr std::array<Special, 10> kSpecialCharacters = {{{"emdash", U'\u2014'},
                                                          {"endash", U'\u2013'},
                                                          {"lquote", U'\u2018'},
                                                          {"rquote", U'\u2019'},
                                                          {"ldblquote", U'\u201C'},
                                                          {"rdblquote", U'\u201D'},
                                                          {"bullet", U'\u2022'},
                                                          {"emspace", U'\u2003'},
                                                          {"enspace", U'\u2002'},
                                                          {"qmspace", U'\u2005'}}};

// The Windows code page of a font's \fcharset; 0 for the document's own.
unsigned CodePageOfCharset(std::int32_t charset) {
  // Example: \fcharset128 maps to 932. Unlisted charsets give 0, so text in that font uses the
  // document code page.
  switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
  }
}

class TextWalker {
 public:
  // The base state is never popped, so groups_ is never empty and State() always has a top.
  explicit TextWalker(RtfTextMode mode) : mode_(mode) { groups_.emplace_back(); }

  std::string Run(std::string_view rtf) {
    RtfTokenizer tokenizer(rtf);
    for (RtfToken token = tokenizer.Next(); token.kind != RtfToken::Kind::kEnd; token = tokenizer.Next()) {
      // Only the token right after a '{' sees firstInGroup as true, because the flag is cleared
      // for every token.
      const bool firstInGroup = groupJustOpened_;
      groupJustOpened_ = false;
      switch (token.kind) {
        case RtfToken::Kind::kGroupStart: OpenGroup(); break;
        case RtfToken::Kind::kGroupEnd:
          // The document ends with the group it opened with; what follows is not its text.
          if (openGroups_ == 1) return text_.Take();
          CloseGroup();
          break;
        case RtfToken::Kind::kControlWord: ControlWord(token, firstInGroup); break;
        case RtfToken::Kind::kControlSymbol: ControlSymbol(token.symbol, firstInGroup); break;
        // Consecutive \'hh bytes each arrive alone. The builder joins them into one run, so a
        // double-byte character written as two escapes decodes whole.
        case RtfToken::Kind::kHexByte: Bytes(std::string_view(reinterpret_cast<const char*>(&token.byte), 1)); break;
        case RtfToken::Kind::kText: Bytes(token.word); break;
        case RtfToken::Kind::kEnd: break;
      }
    }
    return text_.Take();
  }

 private:
  GroupState& State() { return groups_.back(); }

  bool Visible() {
    const GroupState& state = State();
    if (state.skipped) return false;
    // In HTML mode, \htmltag content shows even inside \htmlrtf. In text mode, \htmlrtf hides
    // text. Document mode shows everything that is not skipped.
    if (mode_ == RtfTextMode::kEncapsulatedHtml) return state.htmlTag || !state.htmlRtf;
    if (mode_ == RtfTextMode::kEncapsulatedText) return !state.htmlRtf;
    return true;
  }

  unsigned TextCodePage() {
    const GroupState& state = State();
    // Text inside \htmltag is read in the document code page even if a font was selected.
    return state.htmlTag || state.codePage == 0 ? documentCodePage_ : state.codePage;
  }

  void OpenGroup() {
    unicodeSkipLeft_ = 0;
    groupJustOpened_ = true;
    ++openGroups_;
    // Past kMaxGroupDepth, no new state is pushed. overflowDepth_ counts these groups, so the
    // matching closes pop nothing real.
    if (groups_.size() >= kMaxGroupDepth) {
      ++overflowDepth_;
      return;
    }
    groups_.push_back(groups_.back());
  }

  void CloseGroup() {
    unicodeSkipLeft_ = 0;
    // Clearing the flag here means a \* whose group closes before any control word does not affect
    // the next group.
    ignorableNext_ = false;
    if (openGroups_ > 0) --openGroups_;
    if (overflowDepth_ > 0) {
      --overflowDepth_;
    } else if (groups_.size() > 1) {
      groups_.pop_back();
    }
  }

  // Whether a fallback character of \uN is passed over instead of read.
  bool SkipsFallback() {
    if (unicodeSkipLeft_ == 0) return false;
    --unicodeSkipLeft_;
    return true;
  }

  void Bytes(std::string_view bytes) {
    while (!bytes.empty() && SkipsFallback()) bytes.remove_prefix(1);
    if (!bytes.empty() && Visible()) text_.AddBytes(bytes, TextCodePage());
  }

  void Emit(char32_t codePoint) {
    if (Visible()) text_.AddCodePoint(codePoint);
  }

  void StartDestination(std::string_view word) {
    GroupState& state = State();
    // \htmltag is kept only in HTML mode and only outside a skipped group; any other destination
    // is skipped. The flag is set on the group's own state, so it ends when the group closes.
    if (word == "htmltag" && mode_ == RtfTextMode::kEncapsulatedHtml && !state.skipped) {
      state.htmlTag = true;
      return;
    }
    state.skipped = true;
    if (word == "fonttbl") state.fontTable = true;
  }

  void ControlSymbol(char symbol, bool firstInGroup) {
    if (symbol == '*') {
      // \* marks the next control word as a destination only when the \* opens its group.
      ignorableNext_ = firstInGroup;
      return;
    }
    // A control symbol can itself be a fallback character and is then dropped. Symbols other than
    // those listed emit nothing.
    if (SkipsFallback()) return;
    switch (symbol) {
      case '\\':
      case '{':
      case '}': Emit(static_cast<char32_t>(symbol)); break;
      case '~': Emit(U'\u00A0'); break;
      case '_': Emit(U'\u2011'); break;
      default: break;
    }
  }

  void ControlWord(const RtfToken& token, bool firstInGroup) {
    const std::string_view word = token.word;
    const bool ignorable = ignorableNext_;
    ignorableNext_ = false;
    // After \*, any word starts a destination, so unknown ignorable groups are skipped.
    if (ignorable) {
      StartDestination(word);
      return;
    }
    if (firstInGroup && std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), word) !=
                            kSkippedDestinations.end()) {
      StartDestination(word);
      return;
    }
    if (word == "u" && token.hasParameter) {
      // Values above 32767 are written negative; anything outside one UTF-16 unit is dropped.
      const std::int32_t unit = token.parameter < 0 ? token.parameter + 65536 : token.parameter;
      if (!SkipsFallback() && unit > 0 && unit <= 0xFFFF && Visible()) text_.AddUtf16Unit(static_cast<char16_t>(unit));
      unicodeSkipLeft_ = static_cast<std::size_t>(State().unicodeSkip);
      return;
    }
    // Other control words also count as fallback characters and do nothing while being skipped.
    if (SkipsFallback()) return;
    Setting(token);
    Character(word);
  }

  // Control words that change how later text is read.
  void Setting(const RtfToken& token) {
    GroupState& state = State();
    const std::string_view word = token.word;
    const std::int32_t value = token.parameter;
    if (word == "uc" && token.hasParameter) {
      state.unicodeSkip = std::clamp(value, 0, 16);
    } else if (word == "htmlrtf") {
      // Bare \htmlrtf and any nonzero parameter turn hiding on; \htmlrtf0 turns it off.
      state.htmlRtf = !token.hasParameter || value != 0;
    } else if (word == "ansicpg" && token.hasParameter && value > 0) {
      documentCodePage_ = static_cast<unsigned>(value);
    } else if (word == "mac") {
      documentCodePage_ = 10000;
    } else if (word == "pc") {
      documentCodePage_ = 437;
    } else if (word == "pca") {
      documentCodePage_ = 850;
    } else if (word == "f" && token.hasParameter) {
      // Inside the font table, \f names the font that the following \fcharset describes.
      // Elsewhere, it selects that font's code page for this group, or 0 when the font is unknown.
      if (state.fontTable) {
        fontBeingDefined_ = value;
      } else {
        const auto found = fontCodePages_.find(value);
        state.codePage = found == fontCodePages_.end() ? 0 : found->second;
      }
    } else if (word == "fcharset" && token.hasParameter && state.fontTable) {
      fontCodePages_[fontBeingDefined_] = CodePageOfCharset(value);
    }
  }

  // Control words that stand for text.
  void Character(std::string_view word) {
    // \row and \page break lines only in document mode, and \cell becomes a tab only there.
    if (word == "par" || word == "line" || (mode_ == RtfTextMode::kDocument && (word == "row" || word == "page"))) {
      Emit(U'\r');
      Emit(U'\n');
    } else if (word == "tab" || (mode_ == RtfTextMode::kDocument && word == "cell")) {
      Emit(U'\t');
    } else {
      for (const Special& special : kSpecialCharacters) {
        if (special.word == word) Emit(special.codePoint);
      }
    }
  }

  RtfTextMode mode_;
  std::vector<GroupState> groups_;
  // This counts the groups opened past kMaxGroupDepth, which have no state of their own.
  std::size_t overflowDepth_ = 0;
  std::size_t openGroups_ = 0;  // groups open in the text, overflow included
  bool groupJustOpened_ = false;
  bool ignorableNext_ = false;
  std::size_t unicodeSkipLeft_ = 0;
  // The value stays 1252 until \ansicpg, \mac, \pc or \pca changes it, for the rest of the
  // document.
  unsigned documentCodePage_ = 1252;
  // Font number to code page, filled from the font table. Unlike GroupState, it outlives groups.
  std::map<std::int32_t, unsigned> fontCodePages_;
  std::int32_t fontBeingDefined_ = 0;
  RtfTextBuilder text_;
};

}  // namespace

// Each call uses a fresh walker, so no code page or font map carries over between documents.
std::string CollectRtfText(std::string_view rtf, RtfTextMode mode) { return TextWalker(mode).Run(rtf); }

}  // namespace brantic
