// Writing the preview page of one message.
#include <atomic>
#include <string>

#include "mail/helpers/file_helpers.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"
#include "mail/pff/rtf_only_body.h"
#include "mail/archive/html_body_charset.h"
#include "mail/archive/preview_html.h"
#include "mail/archive/preview_inline_images.h"
#include "mail/message/pst_message.h"
#include "mail/archive/pst_archive.h"
#include "mail/helpers/work_folder.h"
#include "mail/ndb/message_object.h"
#include "platform/aside_file.h"
#include "platform/output_folder.h"

namespace fs = std::filesystem;

namespace {

// Start of every write-failure message; the cause is appended after it.
constexpr const char* kWriteFailed = "Failed to write preview HTML.";

// Preview folders are numbered across the process, so that two archives never share one.
uint32_t NextPreviewNumber() {
  // One atomic counter is shared by all archives and threads, so each preview gets its own number.
  static std::atomic<uint32_t> next{0};
  return next.fetch_add(1);
}

}  // namespace

std::vector<brantic::PwxAttachment> PstArchive::ContentIdParts(const brantic::PstMessageInfo& row) {
  {
    const PriorityLock lock(*this);
    // A node-database read is tried first, under the lock. When it gives nothing, the full message
    // is loaded after the lock is released.
    if (std::optional<std::vector<brantic::PwxAttachment>> parts = ReadNodeDatabaseContentIdParts(row)) {
      return std::move(*parts);
    }
  }
  brantic::PstMessage full;
  std::string loadError;
  if (!LoadMessageForRow(row, full, loadError)) return {};
  return std::move(full.attachments);
}

std::vector<std::string> PstArchive::AttachmentNames(const brantic::PstMessageInfo& row) {
  std::vector<std::string> names;
  // A count of 0 means the row is known to have no attachments. A count of -1 (not read) still
  // goes on to read them.
  if (row.attachmentCount == 0) return names;
  {
    const PriorityLock lock(*this);
    if (std::optional<std::vector<std::string>> read = ReadNodeDatabaseAttachmentNames(row)) return std::move(*read);
  }
  brantic::PstMessage full;
  std::string loadError;
  if (!LoadMessageForRow(row, full, loadError)) return names;
  for (const brantic::PwxAttachment& part : full.attachments) names.push_back(part.fileName);
  return names;
}

bool PstArchive::WriteMessagePreview(const brantic::PstMessageInfo& row, fs::path& pagePath, fs::path& folderPath,
                                     std::string& errorText, bool* bodilessPage, std::error_code* writeError,
                                     fs::path* refusedPath) {
  pagePath.clear();
  folderPath.clear();
  errorText.clear();
  // The output flag starts false, so it is false on every failure.
  if (bodilessPage) *bodilessPage = false;
  if (!RequireOpen(errorText)) return false;
  std::string html;
  std::string plainText;
  unsigned htmlCodePage = 0;
  {
    // The lock covers only reading the bodies. Conversion, image inlining and file writing happen
    // after it is released.
    const PriorityLock lock(*this);
    if (!RequireUnfaulted(errorText)) return false;
    if (std::optional<ndb::MessageBodies> bodies = ReadNodeDatabaseBodies(row)) {
      html = std::move(bodies->html);
      plainText = std::move(bodies->plainText);
      htmlCodePage = bodies->htmlCodePage;
    } else {
      GuardedPffCalls calls = Calls("message_preview");
      PffItem folderItem(calls);
      PffItem message(calls);
      if (!OpenRowMessage(calls, row, folderItem, message, errorText)) return false;
      const LibpffApi& api = GetLibpffApi();
      html = ReadSizedValue(calls, message.get(), api.libpff_message_get_html_body_size,
                            api.libpff_message_get_html_body, mailboxFileSize_);
      // The plain-text body is read only when there is no stored HTML body.
      if (html.empty()) {
        plainText = ReadPlainTextBody(calls, message.get(), mailboxFileSize_);
      }
      const bool storedHtml = !html.empty();
      ShowRtfOnlyBody(calls, message.get(), mailboxFileSize_, html, plainText);
      // HTML made from an RTF-only body is treated as UTF-8. Stored HTML keeps the code page it
      // was read with, which is 0 here.
      if (!storedHtml && !html.empty()) htmlCodePage = kUtf8CodePage;
      if (calls.damaged()) {
        errorText = kLibraryFaultedText;
        return false;
      }
    }
  }
  if (!html.empty()) html = HtmlBodyAsUtf8(html, htmlCodePage);
  // Parts are loaded only when the HTML refers to a content ID.
  if (HasContentIdReference(html)) {
    // Inline images come from the message's own parts; without them the references stay.
    html = InlineContentIdImages(html, ContentIdParts(row));
  }
  const bool bodiless = html.empty() && plainText.empty();
  // A message with no body fails unless the caller passed bodilessPage. Then a page listing the
  // attachment names is written instead.
  if (bodiless && !bodilessPage) {
    errorText = kNoMessageBodyText;
    return false;
  }
  const std::string page =
      bodiless ? BuildBodilessPreviewHtml(row, AttachmentNames(row))
               : html.empty() ? BuildPreviewHtml(row, plainText, PreviewBodyKind::kPlainText)
                              : BuildPreviewHtml(row, html, PreviewBodyKind::kHtml);
  // Every write failure fills the error text and, when asked for, the error code and the path that
  // was refused.
  const auto refuse = [&](const fs::path& refused, const std::error_code& error, const std::string& text) {
    errorText = std::string(kWriteFailed) + " " + text;
    if (writeError) *writeError = error;
    if (refusedPath) *refusedPath = refused;
    return false;
  };
  platform::FolderFault fault;
  // Each preview gets its own numbered folder under pst_preview.
  folderPath = MakeWorkFolder(fs::path("pst_preview") / std::to_string(NextPreviewNumber()), fault);
  if (fault) return refuse(fault.part, fault.cause, platform::FolderFaultText(fault));
  pagePath = folderPath / "preview.html";
  if (const std::error_code written = platform::WriteFileAside(pagePath, page)) {
    return refuse(pagePath, written, CannotWriteText(pagePath, written));
  }
  if (bodilessPage) *bodilessPage = bodiless;
  return true;
}

bool PstArchive::WriteMessagePreviewAt(int32_t cacheIndex, fs::path& pagePath, fs::path& folderPath,
                                       std::string& errorText, bool* bodilessPage, std::error_code* writeError,
                                       fs::path* refusedPath) {
  brantic::PstMessageInfo row;
  bool found = false;
  {
    const PriorityLock lock(*this);
    // The row is copied under the lock, so the cache can change once it is released without
    // affecting the preview.
    found = isOpen && cacheIndex >= 0 && static_cast<std::size_t>(cacheIndex) < messages.size();
    if (found) row = messages[static_cast<std::size_t>(cacheIndex)];
  }
  if (!found) {
    pagePath.clear();
    folderPath.clear();
    errorText = "Invalid message index.";
    return false;
  }
  return WriteMessagePreview(row, pagePath, folderPath, errorText, bodilessPage, writeError, refusedPath);
}
