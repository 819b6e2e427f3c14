#include "mail/conversion/ost_manifest.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "mail/archive/attachment_data_reader.h"
#include "mail/collection/mail_tree.h"
#include "mail/conversion/manifest_text.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/filetime.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"

namespace brantic {
namespace {

constexpr int kMaxFolderDepth = 512;
constexpr std::uint32_t kMessageFlagRead = 0x1;

void WriteString(std::ostream& out, const char* key, std::string_view value) {
  out << '"' << key << "\":\"" << JsonEscape(value) << '"';
}

bool LimitReached(const ManifestPass& pass) { return pass.maximum >= 1 && pass.numbered >= pass.maximum; }

// The folder's own e-mail: numbered in order, those of the chunk written into the open array.
std::int32_t WriteFolderMessages(ManifestPass& pass, LibpffItem* folder, const std::wstring& path) {
  const LibpffApi& api = GetLibpffApi();
  int items = 0;
  if (!pass.calls.GetNumberOfSubMessages(folder, &items)) return 0;
  std::int32_t written = 0;
  for (int i = 0; i < items && !LimitReached(pass); ++i) {
    PffItem item(pass.calls);
    if (!pass.calls.Call(api.libpff_folder_get_sub_message, folder, i, item.out()) || !item) continue;
    if (!IsMailItem(pass.calls, item.get())) continue;
    if (pass.skipFilter != nullptr && *pass.skipFilter && (*pass.skipFilter)(path, i)) continue;
    const std::int32_t number = pass.numbered++;
    if (number < pass.chunkStart || number >= pass.chunkEnd) continue;
    if (written > 0) pass.out << ',';
    WriteMessageJson(pass, item.get(), number);
    ++written;
  }
  return written;
}

std::int32_t WriteSubFolders(ManifestPass& pass, LibpffItem* folder, const std::wstring& path, int depth);

std::int32_t WriteFolderAt(ManifestPass& pass, LibpffItem* folder, bool& first, const std::wstring& parentPath,
                           int depth) {
  if (depth > kMaxFolderDepth || LimitReached(pass) || !HasMailInSubtree(pass.calls, folder)) return 0;
  const std::wstring path = JoinFolderPath(pass.calls, parentPath, folder, pass.mailboxFileSize);
  if (!first) pass.out << ',';
  first = false;
  pass.out << '{';
  WriteString(pass.out, "name", FolderDisplayName(pass.calls, folder, pass.mailboxFileSize));
  pass.out << ",\"messages\":[";
  std::int32_t written = WriteFolderMessages(pass, folder, path);
  pass.out << "],\"folders\":[";
  written += WriteSubFolders(pass, folder, path, depth);
  pass.out << "]}";
  return written;
}

std::int32_t WriteSubFolders(ManifestPass& pass, LibpffItem* folder, const std::wstring& path, int depth) {
  int folders = 0;
  if (!pass.calls.GetNumberOfSubFolders(folder, &folders)) return 0;
  std::int32_t written = 0;
  bool first = true;
  for (int i = 0; i < folders && !LimitReached(pass); ++i) {
    PffItem subFolder(pass.calls);
    if (!pass.calls.GetSubFolder(folder, i, subFolder.out())) continue;
    written += WriteFolderAt(pass, subFolder.get(), first, path, depth + 1);
  }
  return written;
}

void WriteRecipients(std::ostream& out, std::string_view displayTo) {
  out << "\"recipients\":[";
  bool first = true;
  std::size_t start = 0;
  while (start <= displayTo.size()) {
    const std::size_t end = std::min(displayTo.find(';', start), displayTo.size());
    std::string_view piece = displayTo.substr(start, end - start);
    start = end + 1;
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    if (piece.empty()) continue;
    if (!first) out << ',';
    first = false;
    out << '{';
    WriteString(out, "name", piece);
    out << ",\"email\":\"\",\"type\":\"to\"}";
  }
  out << ']';
}

bool ReadFlagOf(GuardedPffCalls& calls, LibpffItem* message) {
  std::uint32_t flags = 0;
  if (!calls.Call(GetLibpffApi().libpff_item_get_entry_value_32bit, message, 0, kPropertyMessageFlags, &flags,
                  static_cast<std::uint8_t>(0))) {
    return true;
  }
  return (flags & kMessageFlagRead) != 0;
}

// The attachment's bytes as they arrive; empty when its size cannot be read or is 0.
std::string ReadAttachmentBytes(GuardedPffCalls& calls, LibpffItem* attachment) {
  const LibpffApi& api = GetLibpffApi();
  std::uint64_t size = 0;
  if (!calls.Call(api.libpff_attachment_get_data_size, attachment, &size) || size == 0) return {};
  std::string data;
  ReadDeclaredData(size, 0,
                   [&calls, attachment](char* target, std::size_t length) {
                     ssize_t read = -1;
                     if (!calls.Invoke(read, GetLibpffApi().libpff_attachment_data_read_buffer, attachment,
                                       reinterpret_cast<std::uint8_t*>(target), length)) {
                       return ssize_t{-1};
                     }
                     return read;
                   },
                   data);
  return data;
}

std::filesystem::path AttachmentFilePath(const ManifestPass& pass, std::int32_t number, int position) {
  char name[48];
  std::snprintf(name, sizeof name, "m%05d_a%03d.bin", number, position);
  return pass.attachmentFolder / name;
}

}  // namespace

void WriteAttachmentsJson(ManifestPass& pass, LibpffItem* message, std::int32_t number) {
  const LibpffApi& api = GetLibpffApi();
  pass.out << "\"attachments\":[";
  int count = 0;
  const bool readable = api.libpff_message_get_number_of_attachments != nullptr &&
                        api.libpff_message_get_attachment != nullptr &&
                        api.libpff_attachment_get_data_size != nullptr &&
                        api.libpff_attachment_data_read_buffer != nullptr &&
                        pass.calls.Call(api.libpff_message_get_number_of_attachments, message, &count);
  bool first = true;
  for (int a = 0; readable && a < count; ++a) {
    PffItem attachment(pass.calls);
    if (!pass.calls.Call(api.libpff_message_get_attachment, message, a, attachment.out()) || !attachment) continue;
    const std::string data = ReadAttachmentBytes(pass.calls, attachment.get());
    if (data.empty()) continue;
    std::string name = ReadMessageString(pass.calls, attachment.get(), kPropertyAttachLongFileName, pass.mailboxFileSize);
    if (name.empty()) {
      char fallback[32];
      std::snprintf(fallback, sizeof fallback, "attachment_%03d.bin", a + 1);
      name = fallback;
    }
    const std::string contentId =
        ReadMessageString(pass.calls, attachment.get(), kPropertyAttachContentId, pass.mailboxFileSize);
    const std::string mime = ReadMessageString(pass.calls, attachment.get(), kPropertyAttachMimeTag, pass.mailboxFileSize);
    if (!pass.includeImages && !contentId.empty()) continue;
    const std::filesystem::path file = AttachmentFilePath(pass, number, a + 1);
    if (!WriteFileBytes(file, data) || !CanReadFile(file)) continue;
    if (!first) pass.out << ',';
    first = false;
    pass.out << '{';
    WriteString(pass.out, "path", file.string());
    pass.out << ',';
    WriteString(pass.out, "name", name);
    if (!contentId.empty()) {
      pass.out << ',';
      WriteString(pass.out, "cid", contentId);
    }
    if (!mime.empty()) {
      pass.out << ',';
      WriteString(pass.out, "mime", mime);
    }
    pass.out << '}';
  }
  pass.out << ']';
}

void WriteMessageJson(ManifestPass& pass, LibpffItem* message, std::int32_t number) {
  const LibpffApi& api = GetLibpffApi();
  GuardedPffCalls& calls = pass.calls;
  const std::uint64_t fileSize = pass.mailboxFileSize;
  const std::string subject = StripSubjectMarker(ReadMessageString(calls, message, kPropertySubject, fileSize));
  const std::string senderName = ReadMessageString(calls, message, kPropertySenderName, fileSize);
  const std::string senderAddress = ReadMessageString(calls, message, kPropertySenderAddress, fileSize);
  const std::string displayTo = ReadMessageString(calls, message, kPropertyDisplayTo, fileSize);
  std::string html =
      ReadSizedValue(calls, message, api.libpff_message_get_html_body_size, api.libpff_message_get_html_body, fileSize);
  if (!pass.includeImages && !html.empty()) html = StripImgTags(html);
  const std::string plain = html.empty() ? ReadSizedValue(calls, message, api.libpff_message_get_plain_text_body_size,
                                                          api.libpff_message_get_plain_text_body, fileSize)
                                         : std::string();
  const std::string date = FormatIsoUtc(ReadMessageDeliveryTime(calls, message));

  std::ostream& out = pass.out;
  out << '{';
  WriteString(out, "subject", subject);
  if (!html.empty()) {
    out << ',';
    WriteString(out, "bodyHtml", html);
  } else if (!plain.empty()) {
    out << ',';
    WriteString(out, "bodyPlain", plain);
  }
  out << ",\"from\":{";
  WriteString(out, "name", senderName);
  out << ',';
  WriteString(out, "email", senderAddress);
  out << "},";
  WriteRecipients(out, displayTo);
  if (!date.empty()) {
    out << ',';
    WriteString(out, "date", date);
  }
  out << ",\"read\":" << (ReadFlagOf(calls, message) ? "true" : "false") << ',';
  WriteAttachmentsJson(pass, message, number);
  out << '}';
}

std::int32_t WriteFolderJson(ManifestPass& pass, LibpffItem* folder, bool& first, const std::wstring& parentPath) {
  return WriteFolderAt(pass, folder, first, parentPath, 0);
}

void WriteManifest(ManifestPass& pass, LibpffItem* startFolder) {
  pass.out << "{\"compatibilityMode\":\"Outlook2010RTM\",\"root\":{\"messages\":[";
  pass.written += WriteFolderMessages(pass, startFolder, std::wstring());
  pass.out << "],\"folders\":[";
  pass.written += WriteSubFolders(pass, startFolder, std::wstring(), 0);
  pass.out << "]}}";
}

}  // namespace brantic
