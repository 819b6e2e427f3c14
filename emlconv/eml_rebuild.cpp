/*
 * Rewrites message text for another parse by the MIME library. Rebuilder first normalises
 * boundaries. Run then hands the top header block to HeaderLine one field at a time; HeaderLine
 * joins folds, drops empty, malformed or (in strip mode) unlisted fields, and repairs address and
 * content headers. The body goes to BodyLine line by line. The empty line between header and body
 * is written back once, after a From field is prepended if none survived.
 */
#include "emlconv/eml_rebuild.h"

#include <algorithm>
#include <array>
#include <vector>

#include "emlconv/address_repair.h"
#include "emlconv/boundary_normaliser.h"
#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"
#include "emlconv/eml_lines.h"

namespace quillfen {
namespace {

bool IsIdentifierHeader(std::string_view lowerName) {
  return lowerName == "message-id" || lowerName == "in-reply-to" || lowerName == "references" ||
         lowerName == "content-id";
}

bool IsAddressHeader(std::string_view lowerName) {
  return lowerName == "from" || lowerName == "to" || lowerName == "cc" || lowerName == "bcc" ||
         lowerName == "reply-to" || lowerName == "sender";
}

class Rebuilder {
 public:
  Rebuilder(std::string_view text, RebuildMode mode) : mode_(mode), text_(text) {
    // Normalisation runs on the owned copy before splitting, because lines_ holds views into
    // text_.
    NormaliseBoundaries(text_);
    lines_ = SplitLines(text_);
    // The first line's own ending becomes the newline for every written header. With no lines, or
    // a single line without LF, CRLF is used.
    newline_ = lines_.empty() || lines_.front().end.empty() ? std::string_view("\r\n") : lines_.front().end;
  }

  std::string Run() {
    std::size_t index = 0;
    while (index < lines_.size()) {
      // The first empty line ends the header block and is consumed here; Run writes a single
      // newline in its place.
      if (lines_[index].text.empty()) {
        ++index;
        break;
      }
      index = HeaderLine(index);
    }
    while (index < lines_.size()) index = BodyLine(index);
    // The first valid Sender or Reply-To stands in for a missing or dropped From. Without one, the
    // placeholder address is used.
    if (!fromSeen_) {
      const std::string value = rememberedSender_.empty() ? "<" + std::string(kPlaceholderSenderAddress) + ">" : rememberedSender_;
      header_.insert(0, "From: " + value + std::string(newline_));
    }
    return header_ + std::string(newline_) + body_;
  }

 private:
  void WriteHeader(std::string& out, std::string_view line) { out.append(line).append(newline_); }

  // One field of the top header block; returns the index after the lines it used.
  std::size_t HeaderLine(std::size_t index) {
    HeaderField field;
    // A line that does not start a field, such as a stray continuation or a line without a colon,
    // is skipped on its own.
    if (!ReadHeaderField(lines_, index, field) || field.name.empty()) return index + 1;
    if (!std::all_of(field.name.begin(), field.name.end(), IsHeaderNameByte)) return index + 1;
    const std::size_t next = index + field.lineCount;
    if (field.value.empty()) return next;
    const std::string lowerName = ToLowerAscii(field.name);
    if (mode_ == RebuildMode::kStrip && !IsStripKeptHeader(lowerName)) return next;
    if (IsIdentifierHeader(lowerName) && !IsValidMsgIdList(field.value)) return next;
    if (IsAddressHeader(lowerName)) {
      bool anyValid = false;
      // From, Sender and Reply-To (which may stand in for From) hold mailboxes only.
      const bool keepGroups = lowerName == "to" || lowerName == "cc" || lowerName == "bcc";
      const std::string rebuilt = RepairAddressList(field.value, anyValid, keepGroups);
      // A list with nothing recoverable is dropped. fromSeen_ is set only after this check, so an
      // unusable From still gets the fallback in Run.
      if (rebuilt.empty()) return next;
      if (lowerName == "from") fromSeen_ = true;
      // Only the first of Sender or Reply-To with a valid address is remembered.
      if ((lowerName == "sender" || lowerName == "reply-to") && anyValid && rememberedSender_.empty()) {
        rememberedSender_ = rebuilt;
      }
      WriteHeader(header_, field.name + ": " + rebuilt);
    } else if (lowerName == "content-type" || lowerName == "content-disposition") {
      WriteHeader(header_, RepairContentHeader(field.name, field.value, mode_));
    } else {
      const std::string value = IsAscii(field.value) ? field.value : Utf8OrCp1252(field.value);
      WriteHeader(header_, field.name + ": " + value);
    }
    return next;
  }

  // One line of the body; returns the index after the lines it used.
  std::size_t BodyLine(std::size_t index) {
    const std::string_view line = lines_[index].text;
    // Part headers are found by prefix anywhere in the body, read together with their continuation
    // lines and rewritten with the header newline instead of their own line ends.
    if (StartsWithNoCase(line, "content-type:") || StartsWithNoCase(line, "content-disposition:")) {
      HeaderField field;
      ReadHeaderField(lines_, index, field);
      WriteHeader(body_, RepairContentHeader(field.name, field.value, mode_));
      return index + field.lineCount;
    }
    if (StartsWithNoCase(line, "content-id:")) {
      HeaderField field;
      ReadHeaderField(lines_, index, field);
      // A valid Content-ID falls through and is copied as its first line only; its continuation
      // lines then go out as ordinary body lines.
      if (!IsValidMsgIdList(field.value)) return index + field.lineCount;
    }
    body_.append(line).append(lines_[index].end);
    return index + 1;
  }

  RebuildMode mode_;
  std::string text_;
  std::vector<EmlLine> lines_;
  std::string_view newline_;
  std::string header_;
  std::string body_;
  bool fromSeen_ = false;
  std::string rememberedSender_;
};

bool Rebuild(std::string_view text, std::string& output, RebuildMode mode) {
  if (text.empty()) return false;
  output = RebuildEml(text, mode);
  // An unchanged rebuild counts as false, which spares LoadEmlText a repeated parse.
  return output != text;
}

}  // namespace

bool IsStripKeptHeader(std::string_view lowerName) {
  static constexpr std::array<std::string_view, 9> kKept = {
      "from", "to", "cc", "subject", "date", "mime-version", "content-type", "content-disposition",
      "content-transfer-encoding"};
  return std::find(kKept.begin(), kKept.end(), lowerName) != kKept.end();
}

std::string RebuildEml(std::string_view text, RebuildMode mode) { return Rebuilder(text, mode).Run(); }

bool RepairEml(std::string_view text, std::string& output) { return Rebuild(text, output, RebuildMode::kRepair); }

bool StripEml(std::string_view text, std::string& output) { return Rebuild(text, output, RebuildMode::kStrip); }

}  // namespace quillfen
