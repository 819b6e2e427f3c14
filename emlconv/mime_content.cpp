/*
 * Walks the part tree of a loaded GMime message to pull out what the renderers need: text bodies,
 * attachment names, unnamed attached messages, and image or application parts. Every public
 * function starts at the message's top MIME part and yields nothing when no message is loaded.
 * ForEachLeaf hands leaf parts and message parts to small lambdas. CollectTextParts recurses on
 * its own so that it can settle each multipart/alternative through ChooseAlternative. Content is
 * decoded into memory streams, and text parts are then converted from their declared charset to
 * UTF-8.
 */
#include "emlconv/mime_content.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <functional>

#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"
#include "emlconv/header_texts.h"
#include "emlconv/html_rewrite.h"
#include "emlconv/strictness_gate.h"
#include "mail/eml/embedded_message_name.h"

namespace quillfen {
namespace {

// Calls visit for each leaf part and attached message, depth first, within the gate's bounds.
void ForEachLeaf(GMimeObject* object, int depth, const std::function<void(GMimeObject*)>& visit) {
  // Depth is 1 at the top part, and a part deeper than kMaxMimeDepth is skipped silently with
  // everything below it. A message/rfc822 part is not a multipart, so it reaches visit as one
  // object and the message inside it is never walked.
  if (object == nullptr || depth > kMaxMimeDepth) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    // Children are walked in index order, so every collector sees parts in the order they appear
    // in the message.
    for (int i = 0; i < count; ++i) ForEachLeaf(g_mime_multipart_get_part(multipart, i), depth + 1, visit);
    return;
  }
  visit(object);
}

std::string FileNameOf(GMimeObject* object) {
  const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
  // An absent or empty disposition "filename" falls back to the content-type "name" parameter.
  if (name == nullptr || *name == '\0') name = g_mime_object_get_content_type_parameter(object, "name");
  // The library leaves the bytes of an encoded name that its charset does not take.
  return name != nullptr ? Utf8OrCp1252(name) : "";
}

bool HasAttachmentDisposition(GMimeObject* object) {
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
  return disposition != nullptr && g_mime_content_disposition_is_attachment(disposition);
}

bool IsAttachment(GMimeObject* object) {
  // A file name alone makes a part an attachment, even when its disposition is inline.
  return HasAttachmentDisposition(object) || !FileNameOf(object).empty();
}

// The part's content after its transfer encoding is undone.
std::string DecodedBytes(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (content == nullptr) return std::string();
  GMimeStream* stream = g_mime_stream_mem_new();
  g_mime_data_wrapper_write_to_stream(content, stream);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  // The bytes are copied out of the stream's own array before the unref below releases the stream.
  std::string raw(reinterpret_cast<const char*>(bytes->data), bytes->len);
  g_object_unref(stream);
  return raw;
}

// The decoded content in its declared charset.
std::string DecodedText(GMimePart* part) {
  const std::string raw = DecodedBytes(part);
  const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
  // A part without a charset parameter passes an empty name, so CharsetToUtf8 decides how to read
  // it.
  return CharsetToUtf8(raw, charset != nullptr ? charset : "");
}

std::string LowerAscii(const char* text) { return ToLowerAscii(text != nullptr ? text : ""); }

// The content type of an image or application leaf part, else null.
GMimeContentType* ImageOrApplicationType(GMimeObject* object) {
  if (!GMIME_IS_PART(object)) return nullptr;
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (type == nullptr) return nullptr;
  const std::string mediaType = LowerAscii(g_mime_content_type_get_media_type(type));
  // The media type is lowered before comparing, so "IMAGE" and "Image" also match.
  return mediaType == "image" || mediaType == "application" ? type : nullptr;
}

// The message inside a message/rfc822 part, else null.
GMimeMessage* AttachedMessageOf(GMimeObject* object) {
  return GMIME_IS_MESSAGE_PART(object) ? g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)) : nullptr;
}

// The text parts below object, depth first, of a multipart/alternative only the child shown;
// firstPlain takes the first plain text met, shown or not.
void CollectTextParts(GMimeObject* object, int depth, bool includeAttachments, std::vector<TextPart>& parts,
                      std::string& firstPlain) {
  if (object == nullptr || depth > kMaxMimeDepth) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (type != nullptr && g_mime_content_type_is_type(type, "multipart", "alternative")) {
      // Each child gets its own list so that ChooseAlternative can weigh them. The max with 0
      // stops a negative count from turning into a huge size_t.
      std::vector<std::vector<TextPart>> children(static_cast<std::size_t>(std::max(count, 0)));
      for (int i = 0; i < count; ++i) {
        // firstPlain is shared by every child, so a plain alternative that ChooseAlternative drops
        // can still set it.
        CollectTextParts(g_mime_multipart_get_part(multipart, i), depth + 1, includeAttachments, children[i], firstPlain);
      }
      for (TextPart& part : ChooseAlternative(children)) parts.push_back(std::move(part));
      return;
    }
    for (int i = 0; i < count; ++i) {
      CollectTextParts(g_mime_multipart_get_part(multipart, i), depth + 1, includeAttachments, parts, firstPlain);
    }
    return;
  }
  // Message parts stop here, so text inside an attached message is never collected.
  if (!GMIME_IS_PART(object) || (!includeAttachments && IsAttachment(object))) return;
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (type == nullptr) return;
  const bool html = g_mime_content_type_is_type(type, "text", "html");
  if (!html && !g_mime_content_type_is_type(type, "text", "plain")) return;
  // parts.back() is read as this part's text only after AddTextPart has accepted it.
  if (!AddTextPart(parts, html, DecodedText(GMIME_PART(object)))) return;
  if (!html && firstPlain.empty()) firstPlain = parts.back().text;
}

GMimeObject* TopPart(const MimeMessage& message) {
  return message.native() != nullptr ? g_mime_message_get_mime_part(message.native()) : nullptr;
}


}  // namespace

// Runs two passes. The first skips attachments, and the second, which runs only when the first
// found no text, includes them. bodies.plain doubles as firstPlain. For an alternative whose HTML
// child is shown, bodies.html receives the HTML and bodies.plain keeps the dropped plain text.
void CollectTextBodies(const MimeMessage& message, MimeTextBodies& bodies) {
  for (const bool includeAttachments : {false, true}) {
    std::vector<TextPart> parts;
    CollectTextParts(TopPart(message), 1, includeAttachments, parts, bodies.plain);
    if (parts.empty()) continue;
    // Inline parts are shown in the message's order; of attached ones the body alone, HTML
    // before plain text, and the others stay attachments.
    const std::size_t body = includeAttachments ? FirstHtmlPartIndex(parts) : 0;
    (parts[body].html ? bodies.html : bodies.plain) = std::move(parts[body].text);
    // Only the inline pass fills more. The other text parts met among attachments stay listed as
    // attachments.
    if (!includeAttachments) bodies.more = PartsBesideBody(std::move(parts));
    return;
  }
}

// A name is listed for each part with an attachment disposition or a file name, and for each
// attached message even without either.
std::vector<std::string> ListAttachmentNames(const MimeMessage& message) {
  std::vector<std::string> names;
  ForEachLeaf(TopPart(message), 1, [&names](GMimeObject* object) {
    GMimeMessage* attached = AttachedMessageOf(object);
    if (attached == nullptr && !IsAttachment(object)) return;
    std::string name = FileNameOf(object);
    if (name.empty() && attached != nullptr) {
      // Attached adds its own reference, so the temporary's destructor releases only that one.
      // "message" is passed as the fallback for an empty subject.
      name = brantic::EmbeddedMessageFileName(GetSubjectText(MimeMessage::Attached(attached)), "message");
    }
    // A part with no name at all still gets an entry, so the list keeps one item per attachment.
    names.push_back(name.empty() ? "(attachment)" : name);
  });
  return names;
}

std::vector<MimeMessage> UnnamedAttachedMessages(const MimeMessage& message) {
  std::vector<MimeMessage> messages;
  ForEachLeaf(TopPart(message), 1, [&messages](GMimeObject* object) {
    GMimeMessage* attached = AttachedMessageOf(object);
    // Named attached messages are only listed by name. Messages nested inside attached ones are
    // never reached, because ForEachLeaf does not enter them.
    if (attached != nullptr && FileNameOf(object).empty()) messages.push_back(MimeMessage::Attached(attached));
  });
  return messages;
}

// Keeps parts that CollectInlineParts drops: an inline part without a Content-ID is kept, and an
// attachment is dropped only when it also lacks a Content-ID. For example, an attachment with id
// "a@b" is kept, while one with no id is dropped.
std::vector<AssetPart> CollectAssetParts(const MimeMessage& message) {
  std::vector<AssetPart> parts;
  ForEachLeaf(TopPart(message), 1, [&parts](GMimeObject* object) {
    GMimeContentType* type = ImageOrApplicationType(object);
    if (type == nullptr) return;
    AssetPart part;
    const char* contentId = g_mime_object_get_content_id(object);
    part.contentId = contentId != nullptr ? contentId : "";
    // The check comes before decoding, so dropped parts are never decoded.
    if (HasAttachmentDisposition(object) && part.contentId.empty()) return;
    part.data = DecodedBytes(GMIME_PART(object));
    if (part.data.empty()) return;
    part.subtype = LowerAscii(g_mime_content_type_get_media_subtype(type));
    parts.push_back(std::move(part));
  });
  return parts;
}

std::vector<InlinePart> CollectInlineParts(const MimeMessage& message) {
  std::vector<InlinePart> parts;
  ForEachLeaf(TopPart(message), 1, [&parts](GMimeObject* object) {
    GMimeContentType* type = ImageOrApplicationType(object);
    // Any attachment disposition excludes a part here, even one that has a Content-ID.
    if (type == nullptr || HasAttachmentDisposition(object)) return;
    const char* mediaType = g_mime_content_type_get_media_type(type);
    const char* subtype = g_mime_content_type_get_media_subtype(type);
    const char* contentId = g_mime_object_get_content_id(object);
    if (contentId == nullptr || *contentId == '\0') return;
    InlinePart part;
    part.data = DecodedBytes(GMIME_PART(object));
    if (part.data.empty()) return;
    part.contentId = contentId;
    // The type keeps its case as written. A missing half leaves that side of the "/" empty.
    part.mimeType = std::string(mediaType != nullptr ? mediaType : "") + "/" + (subtype != nullptr ? subtype : "");
    part.fileName = FileNameOf(object);
    if (part.fileName.empty()) {
      std::string safe = part.contentId;
      for (char& c : safe) {
        if (!IsAsciiAlnum(c) && c != '-' && c != '_') c = '_';
      }
      part.fileName = "inline_" + (safe.empty() ? std::string("part") : safe) + AssetExtensionForSubtype(LowerAscii(subtype));
    }
    parts.push_back(std::move(part));
  });
  return parts;
}

}  // namespace quillfen
