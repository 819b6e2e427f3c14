/*
 * Renders a parsed message as an HTML fragment and as a page in a job folder. RenderLetterHtml
 * makes "<job>/assets", saves inline parts there when asked, and builds the body from the HTML
 * part, or else the plain-text part. It then joins the header table, the body and the attachment
 * list. Attached messages without a file name go through the same function into the same job
 * folder, each with a longer asset prefix. RenderEmlPage wraps the fragment in the single-letter
 * page and writes index.html.
 */
#include "emlconv/letter_render.h"

#include <gmime/gmime.h>

#include "emlconv/header_cut.h"
#include "emlconv/header_texts.h"
#include "emlconv/html_rewrite.h"
#include "emlconv/mime_content.h"
#include "emlconv/page_shell.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/html_text.h"
#include "mail/mime/display_name.h"
#include "platform/aside_file.h"
#include "platform/output_folder.h"

namespace quillfen {
namespace {

void AddRow(const MimeMessage& message, std::string& table, std::string_view label, std::string_view value) {
  table += "<tr><td class=\"lbl\">";
  // The label is written unescaped and also keys CutFieldBytes: a non-zero size makes
  // ShownHeaderText add its note even to a short value.
  table += label;
  table += "</td><td>";
  // Escaping comes after the cut, so the size note is escaped along with the value.
  table += HtmlEscape(ShownHeaderText(value, message.CutFieldBytes(label)));
  table += "</td></tr>";
}

// True when the Cc field names any mailbox or group, even an empty group.
bool HasCcEntries(const MimeMessage& message) {
  if (message.native() == nullptr) return false;
  // Counts the list's entries, so a Cc holding only an empty group still gets a row.
  InternetAddressList* list = g_mime_message_get_addresses(message.native(), GMIME_ADDRESS_TYPE_CC);
  return list != nullptr && internet_address_list_length(list) > 0;
}

// Saves the inline parts as asset files and maps their Content-IDs to the files' links.
bool SaveInlineAssets(const MimeMessage& message, const std::filesystem::path& assetsFolder,
                      const std::string& prefix, ContentIdLinks& links, std::uint64_t& assetBytes,
                      std::string& error) {
  int counter = 0;
  bool allWritten = true;
  for (const AssetPart& part : CollectAssetParts(message)) {
    // The counter advances even after a failed write, so names follow part order: with prefix
    // "a1_", a PNG second part becomes "a1_asset_2.png".
    const std::string name = prefix + "asset_" + std::to_string(++counter) + AssetExtensionForSubtype(part.subtype);
    if (const std::error_code written = platform::WriteFileAside(assetsFolder / name, part.data)) {
      error = "Cannot write inline asset. " + CannotWriteText(assetsFolder / name, written);
      allWritten = false;
      // Later parts are still saved; error keeps the last failure's text, and the function returns
      // false.
      continue;
    }
    assetBytes += part.data.size();
    if (!part.contentId.empty()) links[part.contentId] = "assets/" + name;
  }
  return allWritten;
}

// Without a text body, a letter that carries attached letters shows those alone.
bool RenderLetterBody(const MimeMessage& message, const std::filesystem::path& assetsFolder,
                      const EmlRenderOptions& options, bool carriesLetters, std::string& body, std::string& error,
                      std::uint64_t& assetBytes) {
  MimeTextBodies bodies;
  CollectTextBodies(message, bodies);
  ContentIdLinks links;
  // Assets are saved only when the HTML will be rewritten to point at them; with keepRawHtml the
  // body keeps its "cid:" links.
  if (options.saveInlineImages && !options.keepRawHtml &&
      !SaveInlineAssets(message, assetsFolder, options.assetPrefix, links, assetBytes, error)) {
    return false;
  }
  // One rule for the main body and every further part: images stripped, HTML left raw, or "cid:"
  // links rewritten.
  const auto showHtml = [&options, &links](const std::string& html) {
    if (!options.saveInlineImages) return StripImgTags(html);
    return options.keepRawHtml ? html : RewriteCidLinks(html, links);
  };
  if (!bodies.html.empty()) {
    body = showHtml(bodies.html);
  } else if (!bodies.plain.empty()) {
    body = PlainTextElement(bodies.plain);
  } else if (!carriesLetters) {
    body = "<p><em>(No displayable body)</em></p>";
  }
  body += FurtherPartsHtml(bodies.more, showHtml);
  return true;
}

// Each attached message without a file name as a letter of its own below the one that
// carries it (a named one is an attachment like any other), its assets named apart.
bool AppendAttachedLetters(const std::vector<MimeMessage>& letters, const std::filesystem::path& jobFolder,
                           std::string& fragment, std::string& error, const EmlRenderOptions& options,
                           std::uint64_t* assetBytes) {
  int index = 0;
  for (const MimeMessage& attached : letters) {
    EmlRenderOptions attachedOptions = options;
    // Prefixes grow with nesting: the second letter inside the first attached letter uses
    // "a1_a2_", which keeps its file names apart from other letters' in the shared assets folder.
    attachedOptions.assetPrefix += "a" + std::to_string(++index) + "_";
    std::string letter;
    // Stops at the first attached letter that fails; the fragment then holds only the letters
    // rendered before it.
    if (!RenderLetterHtml(attached, jobFolder, letter, error, attachedOptions, assetBytes)) return false;
    fragment.append(kAttachedLetterOpen).append(letter).append("</div>");
  }
  return true;
}

}  // namespace

std::string RenderHeaderTable(const MimeMessage& message) {
  std::string table = "<table class=\"hdr\">";
  // From, To and Subject always get a row, even when empty; Date gets one only when it formats,
  // and Cc only when the field names something.
  AddRow(message, table, "From", FormatMailboxList(message.Mailboxes(AddressField::kFrom)));
  const std::string date = FormatEmlDate(message);
  if (!date.empty()) AddRow(message, table, "Date", date);
  AddRow(message, table, "To", FormatMailboxList(message.Mailboxes(AddressField::kTo)));
  if (HasCcEntries(message)) AddRow(message, table, "Cc", FormatMailboxList(message.Mailboxes(AddressField::kCc)));
  AddRow(message, table, "Subject", GetSubjectText(message));
  return table + "</table>";
}

std::string RenderAttachmentList(const MimeMessage& message) {
  const std::vector<std::string> names = ListAttachmentNames(message);
  if (names.empty()) return std::string();
  std::string list = "<div class=\"att\"><strong>Attachments:</strong><ul>";
  for (const std::string& name : names) list += "<li>" + HtmlEscape(brantic::WithoutBidiControls(name)) + "</li>";
  return list + "</ul></div>";
}

bool RenderLetterHtml(const MimeMessage& message, const std::filesystem::path& jobFolder, std::string& fragment,
                      std::string& error, const EmlRenderOptions& options, std::uint64_t* assetBytes) {
  const std::filesystem::path assetsFolder = jobFolder / "assets";
  if (const platform::FolderFault fault = platform::MakeFolder(assetsFolder)) {
    error = platform::FolderFaultText(fault);
    return false;
  }
  const std::vector<MimeMessage> letters = UnnamedAttachedMessages(message);
  std::string body;
  std::uint64_t letterAssetBytes = 0;
  if (!RenderLetterBody(message, assetsFolder, options, !letters.empty(), body, error, letterAssetBytes)) return false;
  // The body's asset bytes are added only after the body has rendered; attached letters add theirs
  // to assetBytes directly.
  if (assetBytes != nullptr) *assetBytes += letterAssetBytes;
  fragment = RenderHeaderTable(message) + "<div class=\"body\">" + body + "</div>" + RenderAttachmentList(message);
  return AppendAttachedLetters(letters, jobFolder, fragment, error, options, assetBytes);
}

bool RenderEmlPage(const MimeMessage& message, const std::filesystem::path& jobFolder, EmlHtmlResult& result,
                   std::string& error, const EmlRenderOptions& options) {
  std::string fragment;
  if (!RenderLetterHtml(message, jobFolder, fragment, error, options)) return false;
  const std::filesystem::path indexPath = jobFolder / "index.html";
  if (const std::error_code written =
          platform::WriteFileAside(indexPath, SingleLetterPage(GetSubjectText(message), fragment))) {
    error = CannotWriteText(indexPath, written);
    return false;
  }
  // The result is filled in only after index.html has been written.
  result.indexPath = indexPath;
  result.jobFolder = jobFolder;
  return true;
}

}  // namespace quillfen
