// Renders a message loaded by the MIME library as HTML: the header table, the body with its
// inline parts saved as asset files, and the attachment list; and the standalone page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "emlconv/mime_message.h"

namespace quillfen {

struct EmlRenderOptions {
  // Save inline parts into "assets" and point "cid:" links at them; false removes img tags.
  bool saveInlineImages = true;
  // Put in front of every asset file name ("m<index>_" in combined pages).
  std::string assetPrefix;
  // Use an HTML body unchanged and save no assets.
  bool keepRawHtml = false;
};

// A written page and the job folder that holds it with its assets.
struct EmlHtmlResult {
  std::filesystem::path indexPath;
  std::filesystem::path jobFolder;
};

// The letter as a fragment: header table, body, attachment list, then each attached message
// without a file name as a letter of its own (assets prefixed "a<n>_"). Makes the job folder and
// its "assets" folder; adds the bytes of saved assets to assetBytes when given. Errors:
// "Cannot create temp work directory.", "Cannot write inline asset. Cannot write <file>: <reason>.".
bool RenderLetterHtml(const MimeMessage& message, const std::filesystem::path& jobFolder, std::string& fragment,
                      std::string& error, const EmlRenderOptions& options, std::uint64_t* assetBytes = nullptr);

// RenderLetterHtml into the standalone page job folder + "index.html"; also "Cannot write
// <index.html>: <reason>.".
bool RenderEmlPage(const MimeMessage& message, const std::filesystem::path& jobFolder, EmlHtmlResult& result,
                   std::string& error, const EmlRenderOptions& options);

// The header rows From, Date (when known), To, Cc (when there are any) and Subject.
std::string RenderHeaderTable(const MimeMessage& message);

// "Attachments:" and one escaped name per attachment; empty without attachments.
std::string RenderAttachmentList(const MimeMessage& message);

}  // namespace quillfen
