/*
 * Holds one GMime message parsed from raw text and reads its headers from their raw values. Parse
 * initializes GMime once per process, cuts overlong header fields, and parses while recording
 * parser warnings. It then reparses after dropping repeated Content-Type fields and applies the
 * strictness gate, keeping the message only if it passes. Each wrapper owns exactly one GMime
 * reference, released by Reset, which both the destructor and move assignment call. Mailboxes,
 * subject and date are read from unfolded raw header text rather than GMime's decoded values.
 */
#include "emlconv/mime_message.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <mutex>

#include "emlconv/address_display.h"
#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"
#include "emlconv/duplicate_content_types.h"
#include "emlconv/encoded_words.h"
#include "emlconv/strictness_gate.h"

namespace quillfen {
namespace {

// Caps the dropping of repeated Content-Type fields at four reparses. After that the last parse is
// kept as it is.
constexpr int kMaxContentTypePasses = 4;
// Hitting this cap means some warnings went unrecorded, so MayHoldRepeatedFields treats it as a
// possible repeat.
constexpr std::size_t kMaxWarnings = 1000;

// True when the parser saw a field twice in one block (or stopped listing what it saw).
bool MayHoldRepeatedFields(const std::vector<ParserWarning>& warnings) {
  if (warnings.size() >= kMaxWarnings) return true;
  return std::any_of(warnings.begin(), warnings.end(), [](const ParserWarning& warning) {
    return warning.code == GMIME_WARN_DUPLICATED_HEADER || warning.code == GMIME_CRIT_CONFLICTING_HEADER;
  });
}

void InitGMimeOnce() {
  static std::once_flag once;
  // call_once runs g_mime_init a single time, even when several threads call Parse at once.
  std::call_once(once, [] { g_mime_init(); });
}

void CollectWarning(gint64 /*offset*/, GMimeParserWarning code, const gchar* item, gpointer user) {
  auto* warnings = static_cast<std::vector<ParserWarning>*>(user);
  // Warnings past the cap are dropped without being counted.
  if (warnings->size() < kMaxWarnings) warnings->push_back({static_cast<int>(code), item != nullptr ? item : ""});
}

GMimeMessage* ConstructMessage(std::string_view text, std::vector<ParserWarning>& warnings) {
  GMimeParserOptions* options = g_mime_parser_options_new();
  // The callback receives the address of warnings, which outlives this construct call.
  g_mime_parser_options_set_warning_callback(options, CollectWarning, &warnings);
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(text.data(), text.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
  GMimeMessage* message = g_mime_parser_construct_message(parser, options);
  g_object_unref(parser);
  g_object_unref(stream);
  g_mime_parser_options_free(options);
  return message;
}

const char* HeaderName(AddressField field) {
  switch (field) {
    case AddressField::kFrom: return "From";
    case AddressField::kTo: return "To";
    case AddressField::kCc: return "Cc";
  }
  // Reached only for a value outside the enumerators. The empty name then matches no header.
  return "";
}

// The raw value with its line breaks removed (RFC 5322 unfolding); a folded line of only
// blanks adds nothing.
std::string Unfold(const char* raw) {
  std::string value;
  if (raw == nullptr) return value;
  const std::string_view text(raw);
  value.reserve(text.size());
  std::size_t start = 0;
  // Using <= gives a value that ends in '\n' one last empty line, which the blank-line test drops.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // The first line is kept even when blank. A continuation line of only spaces, tabs and CRs is
    // dropped, and leading blanks on other lines stay. For example, "a\r\n b\r\n \r\n" yields "a
    // b".
    if (start == 0 || line.find_first_not_of(" \t\r") != std::string_view::npos) {
      for (const char c : line) {
        if (c != '\r') value += c;
      }
    }
    start = end + 1;
  }
  return value;
}

// The zone token of a raw Date value: the token after the time of day, comments left out.
std::string ZoneToken(std::string_view value) {
  std::string text;
  int depth = 0;
  for (const char c : value) {
    if (c == '(') ++depth;
    // '(' is counted before this test and ')' after it, so both brackets are left out along with
    // nested comments.
    if (depth == 0) text += c;
    if (c == ')' && depth > 0) --depth;
  }
  bool afterTime = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", pos);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    const std::string token = text.substr(start, end - start);
    if (afterTime) return token;
    // Any token with ':' marks the time, so the next token is returned. For "10:00:00 -600 (note)"
    // the result is "-600"; with no token after the time it is empty.
    afterTime = token.find(':') != std::string::npos;
    pos = end;
  }
  return std::string();
}

// A zone that stands for UTC by itself, so that an offset of 0 shows it rightly.
bool IsUtcZone(std::string_view zone) {
  const std::string lower = ToLowerAscii(zone);
  return lower == "+0000" || lower == "gmt" || lower == "ut" || lower == "utc" || lower == "z";
}

}  // namespace

MimeMessage::~MimeMessage() { Reset(); }

MimeMessage& MimeMessage::operator=(MimeMessage&& other) noexcept {
  if (this != &other) {
    Reset();
    // The pointer is taken without a new reference, and other is nulled so that only this object
    // releases it.
    message_ = other.message_;
    cutFields_ = std::move(other.cutFields_);
    other.message_ = nullptr;
  }
  return *this;
}

MimeMessage MimeMessage::Attached(GMimeMessage* inner) {
  MimeMessage message;
  // The extra reference lets the destructor's unref leave the outer message's own reference
  // intact. cutFields_ stays empty, so CutFieldBytes returns 0 for an attached message.
  if (inner != nullptr) message.message_ = GMIME_MESSAGE(g_object_ref(inner));
  return message;
}

void MimeMessage::Reset() {
  if (message_ != nullptr) g_object_unref(message_);
  message_ = nullptr;
  cutFields_.clear();
}

bool MimeMessage::Parse(std::string_view text, std::string& error) {
  InitGMimeOnce();
  // Resetting first leaves the object empty after any failure, even if it held a message before.
  Reset();
  std::string cut;
  std::vector<CutHeaderField> cutFields;
  // text now views cut, so cut must stay alive and unchanged while text is in use.
  if (CutLongHeaderFields(text, cut, cutFields)) text = cut;
  std::vector<ParserWarning> warnings;
  GMimeMessage* parsed = ConstructMessage(text, warnings);
  // Each pass drops the later Content-Type fields it finds; one dropped in an outer block
  // can bring an inner block to light.
  std::string single;
  // The loop stops when a parse fails, the pass cap is hit, no repeat warning is seen, or
  // DropLaterContentTypes changes nothing.
  for (int pass = 0; parsed != nullptr && pass < kMaxContentTypePasses && MayHoldRepeatedFields(warnings) &&
                     DropLaterContentTypes(parsed, text, single);
       ++pass) {
    g_object_unref(parsed);
    // The shortened text moves into cut so that text can keep viewing it after this pass, and
    // single is free for the next one.
    cut = std::move(single);
    text = cut;
    warnings.clear();
    parsed = ConstructMessage(text, warnings);
  }
  if (parsed == nullptr) {
    error = "The MIME parser found no message.";
    return false;
  }
  // Warnings are cleared before each reparse, so the gate sees only those of the final parse.
  error = CheckStrictness(parsed, warnings);
  if (!error.empty()) {
    g_object_unref(parsed);
    return false;
  }
  message_ = parsed;
  // The cut-field sizes come from the first cut and are kept across reparses.
  cutFields_ = std::move(cutFields);
  return true;
}

std::size_t MimeMessage::CutFieldBytes(std::string_view name) const {
  for (const CutHeaderField& field : cutFields_) {
    // The name match ignores ASCII case, and the first matching entry wins.
    if (g_ascii_strcasecmp(field.name.c_str(), std::string(name).c_str()) == 0) return field.bytes;
  }
  return 0;
}

std::vector<std::string> MimeMessage::RawHeaderValues(std::string_view name) const {
  std::vector<std::string> values;
  if (message_ == nullptr) return values;
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message_));
  const int count = g_mime_header_list_get_count(headers);
  for (int i = 0; i < count; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    const char* headerName = g_mime_header_get_name(header);
    if (headerName != nullptr && g_ascii_strcasecmp(headerName, std::string(name).c_str()) == 0) {
      values.push_back(Unfold(g_mime_header_get_raw_value(header)));
    }
  }
  return values;
}

std::vector<Mailbox> MimeMessage::Mailboxes(AddressField field) const {
  std::vector<Mailbox> mailboxes;
  // Each header of the field adds its mailboxes in order, so two To headers give one combined
  // list.
  for (const std::string& value : RawHeaderValues(HeaderName(field))) {
    for (Mailbox& mailbox : ParseDisplayMailboxes(value)) mailboxes.push_back(std::move(mailbox));
  }
  return mailboxes;
}

std::string MimeMessage::Subject() const {
  const std::vector<std::string> values = RawHeaderValues("Subject");
  // Only the first Subject counts. It is trimmed, then its encoded words are decoded.
  return values.empty() ? std::string() : DecodeEncodedWords(TrimSpacesView(values.front()));
}

std::optional<EmlDate> MimeMessage::Date() const {
  GDateTime* date = message_ != nullptr ? g_mime_message_get_date(message_) : nullptr;
  if (date == nullptr) return std::nullopt;
  // GLib offsets are in microseconds. Dividing by G_TIME_SPAN_SECOND gives seconds: a -0500 zone
  // gives -18000.
  EmlDate result{g_date_time_to_unix(date), static_cast<int>(g_date_time_get_utc_offset(date) / G_TIME_SPAN_SECOND), {}};
  const std::vector<std::string> raw = RawHeaderValues("Date");
  const std::string zone = raw.empty() ? std::string() : ZoneToken(raw.front());
  // The written zone is kept only when the parsed offset is 0 but the zone is not a UTC name.
  // "-0000" and "-600" are kept, "GMT" is not, and the zone is cut to 32 bytes before conversion.
  if (result.offsetSeconds == 0 && !zone.empty() && !IsUtcZone(zone)) result.zoneAsWritten = Utf8OrCp1252(zone.substr(0, 32));
  return result;
}

}  // namespace quillfen
