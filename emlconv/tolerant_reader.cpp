#include "emlconv/tolerant_reader.h"

#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"
#include "emlconv/eml_lines.h"
#include "emlconv/encoded_words.h"
#include "emlconv/tolerant_headers.h"
#include "emlconv/transfer_decoders.h"
#include "mail/eml/embedded_message_name.h"
#include "mail/helpers/html_text.h"

namespace quillfen {
namespace {

constexpr char kPreOpen[] = "<pre style=\"white-space:pre-wrap;font-family:Segoe UI, sans-serif;\">";

// partsLeft is shared by the message and every message attached inside it.
struct WalkState {
  TolerantMessage& message;
  std::string& html;
  std::string& plain;
  std::size_t& partsLeft;
};

void ReadLetter(std::string_view text, int depth, std::size_t& partsLeft, TolerantMessage& message);

// An attached message: listed by its file name, else under its subject and read as a letter.
void AttachedMessagePart(std::string_view body, std::string_view encoding, std::string name, int depth,
                         WalkState& state) {
  if (!name.empty()) {
    state.message.attachmentNames.push_back(std::move(name));
    return;
  }
  TolerantMessage attached;
  ReadLetter(DecodeTransferBytes(body, encoding), depth + 1, state.partsLeft, attached);
  state.message.attachmentNames.push_back(brantic::EmbeddedMessageFileName(attached.subject, "message"));
  state.message.attachedMessages.push_back(std::move(attached));
}

// A part of a multipart/digest without a Content-Type is a message/rfc822 part.
void WalkPart(std::string_view text, int depth, WalkState& state, bool inDigest = false) {
  if (depth > kMaxTolerantDepth || state.partsLeft == 0) return;
  --state.partsLeft;
  std::vector<TolerantHeader> headers;
  std::string_view body;
  TolerantSplitHeaders(text, headers, body);
  const std::string_view contentType = FindHeaderValue(headers, "Content-Type");
  const std::string_view disposition = FindHeaderValue(headers, "Content-Disposition");
  const std::string_view encoding = FindHeaderValue(headers, "Content-Transfer-Encoding");
  const std::string mediaType = contentType.empty() && inDigest ? "message/rfc822" : MediaTypeOf(contentType);

  if (mediaType.starts_with("multipart/")) {
    for (const std::string_view part : SplitMultipart(body, GetHeaderParam(contentType, "boundary"))) {
      WalkPart(part, depth + 1, state, mediaType == "multipart/digest");
    }
    return;
  }
  std::string name = GetHeaderParam(disposition, "filename");
  if (name.empty()) name = GetHeaderParam(contentType, "name");
  if (mediaType == "message/rfc822") {
    AttachedMessagePart(body, encoding, std::move(name), depth, state);
    return;
  }
  if (!StartsWithNoCase(disposition, "attachment") && name.empty()) {
    if (mediaType == "text/html") {
      if (state.html.empty()) state.html = DecodeTransferBody(body, encoding, GetHeaderParam(contentType, "charset"));
    } else if (mediaType == "text/plain" || mediaType.empty()) {
      if (state.plain.empty()) state.plain = DecodeTransferBody(body, encoding, GetHeaderParam(contentType, "charset"));
    }
    return;
  }
  state.message.attachmentNames.push_back(name.empty() ? std::string("(attachment)") : name);
}

std::string PreElement(std::string_view utf8) { return kPreOpen + HtmlEscape(utf8) + "</pre>"; }

void ReadLetter(std::string_view text, int depth, std::size_t& partsLeft, TolerantMessage& message) {
  std::string ended;
  if (EndHeaderAtBlankLine(text, ended)) text = ended;
  std::vector<TolerantHeader> headers;
  std::string_view topBody;
  TolerantSplitHeaders(text, headers, topBody);
  message.from = DecodeHeaderWords(FindHeaderValue(headers, "From"));
  message.to = DecodeHeaderWords(FindHeaderValue(headers, "To"));
  message.cc = DecodeHeaderWords(FindHeaderValue(headers, "Cc"));
  message.subject = DecodeHeaderWords(FindHeaderValue(headers, "Subject"));
  message.date = Utf8OrCp1252(FindHeaderValue(headers, "Date"));

  std::string html;
  std::string plain;
  WalkState state{message, html, plain, partsLeft};
  WalkPart(text, depth, state);
  if (!html.empty()) {
    message.bodyHtml = std::move(html);
  } else if (!plain.empty()) {
    message.bodyHtml = PreElement(plain);
  } else if (message.attachedMessages.empty()) {
    message.bodyHtml = PreElement(Utf8OrCp1252(topBody));
  }
}

}  // namespace

std::vector<std::string_view> SplitMultipart(std::string_view body, std::string_view boundary) {
  std::vector<std::string_view> parts;
  if (boundary.empty()) return parts;
  const std::string delimiter = "--" + std::string(boundary);
  std::size_t at = FindBytes(body, delimiter);
  while (at != std::string_view::npos && parts.size() < kMaxTolerantParts) {
    std::size_t start = at + delimiter.size();
    if (body.substr(start, 2) == "--") break;
    // The rest of the delimiter line; an empty line after it is the part's empty header block.
    while (start < body.size() && (body[start] == ' ' || body[start] == '\t')) ++start;
    if (body.substr(start, 2) == "\r\n") {
      start += 2;
    } else if (start < body.size() && (body[start] == '\n' || body[start] == '\r')) {
      ++start;
    }
    const std::size_t next = FindBytes(body, delimiter, start);
    std::string_view part = body.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
    while (!part.empty() && (part.back() == '\r' || part.back() == '\n')) part.remove_suffix(1);
    if (!part.empty()) parts.push_back(part);
    at = next;
  }
  return parts;
}

bool TolerantParse(std::string_view text, TolerantMessage& message) {
  if (text.empty()) return false;
  std::size_t partsLeft = kMaxTolerantParts;
  ReadLetter(text, 0, partsLeft, message);
  return true;
}

}  // namespace quillfen
