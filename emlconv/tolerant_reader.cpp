/*
 * Reads a MIME message by rules that never fail into a TolerantMessage. TolerantParse starts
 * ReadLetter with one budget of kMaxTolerantParts entities, and nested messages share that budget.
 * ReadLetter decodes the From, To, Cc, Subject and Date headers, then WalkPart walks the entity
 * tree recursively: inline text parts are collected in a list, and other parts are listed as
 * attachment names. Multipart bodies are cut by SplitMultipart, and unnamed message/rfc822 parts
 * are read as letters one level deeper. The first collected text part becomes bodyHtml, and the
 * rest are appended after it.
 */
#include "emlconv/tolerant_reader.h"

#include "emlconv/address_display.h"
#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"
#include "emlconv/eml_lines.h"
#include "emlconv/encoded_words.h"
#include "emlconv/page_shell.h"
#include "emlconv/text_parts.h"
#include "emlconv/tolerant_headers.h"
#include "emlconv/transfer_decoders.h"
#include "mail/eml/embedded_message_name.h"
#include "mail/helpers/html_text.h"
#include "mail/mime/display_name.h"

namespace quillfen {
namespace {

// partsLeft is shared by the message and every message attached inside it; texts are the
// inline text parts shown.
struct WalkState {
  // A reference, so a child state built for one alternative still records attachments and nested
  // messages in the same message.
  TolerantMessage& message;
  std::vector<TextPart>& texts;
  std::size_t& partsLeft;
};

// Declared ahead because AttachedMessagePart calls it and it calls WalkPart, making the three
// mutually recursive.
void ReadLetter(std::string_view text, int depth, std::size_t& partsLeft, TolerantMessage& message);

// An attached message: listed by its file name, else under its subject and read as a letter.
void AttachedMessagePart(std::string_view body, std::string_view encoding, std::string name, int depth,
                         WalkState& state) {
  // A named message part is only listed and never parsed, so its parts take nothing from the
  // budget.
  if (!name.empty()) {
    state.message.attachmentNames.push_back(std::move(name));
    return;
  }
  TolerantMessage attached;
  // The body is transfer-decoded first, and depth + 1 keeps the nesting limit applying across
  // nested letters.
  ReadLetter(DecodeTransferBytes(body, encoding), depth + 1, state.partsLeft, attached);
  state.message.attachmentNames.push_back(brantic::EmbeddedMessageFileName(attached.subject, "message"));
  state.message.attachedMessages.push_back(std::move(attached));
}

// A part of a multipart/digest without a Content-Type is a message/rfc822 part.
void WalkPart(std::string_view text, int depth, WalkState& state, bool inDigest = false) {
  // Too-deep entities are dropped before the budget check, so they neither use the budget nor
  // count in partsNotRead.
  if (depth > kMaxTolerantDepth) return;
  // Once the budget is spent, every later entity anywhere in the tree is only counted.
  if (state.partsLeft == 0) {
    ++state.message.partsNotRead;
    return;
  }
  // Taken before children are read, so each container entity also uses one unit.
  --state.partsLeft;
  std::vector<TolerantHeader> headers;
  std::string_view body;
  TolerantSplitHeaders(text, headers, body);
  const std::string_view contentType = FindHeaderValue(headers, "Content-Type");
  const std::string_view disposition = FindHeaderValue(headers, "Content-Disposition");
  const std::string_view encoding = FindHeaderValue(headers, "Content-Transfer-Encoding");
  // Only a digest's direct children get the message/rfc822 default; elsewhere an empty media type
  // falls through to the text branch below.
  const std::string mediaType = contentType.empty() && inDigest ? "message/rfc822" : MediaTypeOf(contentType);

  if (mediaType.starts_with("multipart/")) {
    const std::vector<std::string_view> parts =
        SplitMultipart(body, GetHeaderParam(contentType, "boundary"), &state.message.partsNotRead);
    if (mediaType == "multipart/alternative") {
      // Each alternative gets its own text list, but they share the message and budget, so
      // attachments inside any alternative are still listed.
      std::vector<std::vector<TextPart>> children(parts.size());
      for (std::size_t i = 0; i < parts.size(); ++i) {
        WalkState child{state.message, children[i], state.partsLeft};
        WalkPart(parts[i], depth + 1, child);
      }
      // Only the texts in the list ChooseAlternative returns are kept.
      for (TextPart& part : ChooseAlternative(children)) state.texts.push_back(std::move(part));
      return;
    }
    for (const std::string_view part : parts) WalkPart(part, depth + 1, state, mediaType == "multipart/digest");
    return;
  }
  // A filename on Content-Disposition wins over a name on Content-Type.
  std::string name = GetHeaderParam(disposition, "filename");
  if (name.empty()) name = GetHeaderParam(contentType, "name");
  // Checked before the attachment test, so an unnamed message part is read as a letter even when
  // marked as an attachment.
  if (mediaType == "message/rfc822") {
    AttachedMessagePart(body, encoding, std::move(name), depth, state);
    return;
  }
  if (!StartsWithNoCase(disposition, "attachment") && name.empty()) {
    const bool html = mediaType == "text/html";
    // Inline parts of other media types are dropped without being listed.
    if (!html && mediaType != "text/plain" && !mediaType.empty()) return;
    AddTextPart(state.texts, html, DecodeTransferBody(body, encoding, GetHeaderParam(contentType, "charset")));
    return;
  }
  // Reached for anything marked attachment or carrying a name; an unnamed one gets a placeholder.
  state.message.attachmentNames.push_back(name.empty() ? std::string("(attachment)") : name);
}

void ReadLetter(std::string_view text, int depth, std::size_t& partsLeft, TolerantMessage& message) {
  std::string ended;
  // text may now view the local ended, which lives to the end of this function, so topBody and the
  // walk's views stay valid.
  if (EndHeaderAtBlankLine(text, ended)) text = ended;
  std::vector<TolerantHeader> headers;
  std::string_view topBody;
  TolerantSplitHeaders(text, headers, topBody);
  message.from = DecodeAddressHeaderWords(FindHeaderValue(headers, "From"));
  message.to = DecodeAddressHeaderWords(FindHeaderValue(headers, "To"));
  message.cc = DecodeAddressHeaderWords(FindHeaderValue(headers, "Cc"));
  message.subject = brantic::WithoutBidiControls(DecodeHeaderWords(FindHeaderValue(headers, "Subject")));
  message.date = Utf8OrCp1252(FindHeaderValue(headers, "Date"));

  std::vector<TextPart> texts;
  WalkState state{message, texts, partsLeft};
  // The walk starts at the whole text, so the top entity itself takes one unit of the budget.
  WalkPart(text, depth, state);
  if (!texts.empty()) {
    const TextPart& body = texts.front();
    // An HTML part is kept as it is, and plain text is wrapped by PlainTextElement.
    message.bodyHtml = body.html ? body.text : PlainTextElement(body.text);
    message.bodyHtml += FurtherPartsHtml(PartsBesideBody(std::move(texts)), [](const std::string& html) { return html; });
  } else if (message.attachedMessages.empty()) {
    message.bodyHtml = PlainTextElement(Utf8OrCp1252(topBody));
  }
}

}  // namespace

std::vector<std::string_view> SplitMultipart(std::string_view body, std::string_view boundary,
                                             std::size_t* partsPast) {
  std::vector<std::string_view> parts;
  // Without a boundary nothing can be split.
  if (boundary.empty()) return parts;
  const std::string delimiter = "--" + std::string(boundary);
  std::size_t at = FindBytes(body, delimiter);
  while (at != std::string_view::npos) {
    std::size_t start = at + delimiter.size();
    // The close delimiter ends the split; anything after it is ignored.
    if (body.substr(start, 2) == "--") break;
    // Once the cap is reached, the loop keeps finding delimiters only to count them, up to the
    // close delimiter or the end.
    if (parts.size() == kMaxTolerantParts) {
      if (partsPast != nullptr) ++*partsPast;
      at = FindBytes(body, delimiter, start);
      continue;
    }
    // The rest of the delimiter line; an empty line after it is the part's empty header block.
    while (start < body.size() && (body[start] == ' ' || body[start] == '\t')) ++start;
    // Spaces and tabs, then exactly one line end (CRLF, LF or a lone CR) are skipped, so a
    // following blank line stays as an empty header block.
    if (body.substr(start, 2) == "\r\n") {
      start += 2;
    } else if (start < body.size() && (body[start] == '\n' || body[start] == '\r')) {
      ++start;
    }
    const std::size_t next = FindBytes(body, delimiter, start);
    // Without a later delimiter, the last part runs to the end of the body.
    std::string_view part = body.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
    while (!part.empty() && (part.back() == '\r' || part.back() == '\n')) part.remove_suffix(1);
    // Empty parts are skipped and do not count toward the cap.
    if (!part.empty()) parts.push_back(part);
    at = next;
  }
  return parts;
}

bool TolerantParse(std::string_view text, TolerantMessage& message) {
  // The message is left untouched for empty input.
  if (text.empty()) return false;
  std::size_t partsLeft = kMaxTolerantParts;
  ReadLetter(text, 0, partsLeft, message);
  return true;
}

}  // namespace quillfen
