#include "mail/diagnostics/cid_image_dump.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "mail/collection/mail_tree.h"
#include "mail/helpers/folder_depth.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/libpff_loader.h"
#include "mail/pff/mailbox_file.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"

namespace brantic {
namespace {

constexpr std::uint32_t kPropertyNativeBody = 0x1016;
constexpr std::uint32_t kPropertyInternetCodepage = 0x3FDE;
constexpr std::uint32_t kPropertyRtfInSync = 0x1009;
constexpr std::uint32_t kPropertyAttachFlags = 0x3714;
constexpr std::uint32_t kPropertyAttachRendering = 0x370B;
constexpr std::uint32_t kPropertyAttachMethod = 0x3705;
constexpr int kMaxImageTags = 3;
constexpr std::size_t kMaxImageTagBytes = 200;
constexpr std::size_t kContextBefore = 30;
constexpr std::size_t kContextBytes = 90;

struct DumpWalk {
  GuardedPffCalls& calls;
  std::uint64_t mailboxFileSize;
  std::int32_t limit;
  std::FILE* out;
  std::int32_t dumped = 0;
};

std::size_t ReadBodySize(GuardedPffCalls& calls, LibpffItem* message,
                         int (*sizeEntry)(LibpffItem*, std::size_t*, LibpffError**)) {
  std::size_t size = 0;
  return calls.Call(sizeEntry, message, &size) ? size : 0;
}

void PrintImageTags(std::FILE* out, const std::string& html) {
  std::size_t from = 0;
  for (int shown = 0; shown < kMaxImageTags; ++shown) {
    const std::size_t start = html.find("<img", from);
    if (start == std::string::npos) return;
    const std::size_t close = html.find('>', start);
    const std::size_t end = close == std::string::npos ? html.size() : close + 1;
    const std::size_t length = std::min({end - start, kMaxImageTagBytes, html.size() - start});
    std::fprintf(out, "    IMG: %.*s\n", static_cast<int>(length), html.data() + start);
    from = close == std::string::npos ? start + 4 : close + 1;
  }
}

void PrintCidContext(std::FILE* out, const std::string& html) {
  const std::size_t at = html.find("cid:");
  if (at == std::string::npos) return;
  const std::size_t start = at > kContextBefore ? at - kContextBefore : 0;
  const std::string_view context = std::string_view(html).substr(start, kContextBytes);
  std::fprintf(out, "    CID-CTX: ...%.*s...\n", static_cast<int>(context.size()), context.data());
}

int AttachmentCount(GuardedPffCalls& calls, LibpffItem* message) {
  int count = 0;
  if (!calls.Call(GetLibpffApi().libpff_message_get_number_of_attachments, message, &count)) return 0;
  return std::max(count, 0);
}

bool AnyAttachmentHasContentId(DumpWalk& walk, LibpffItem* message, int count) {
  bool found = false;
  for (int i = 0; i < count; ++i) {
    PffItem attachment(walk.calls);
    if (!walk.calls.Call(GetLibpffApi().libpff_message_get_attachment, message, i, attachment.out()) || !attachment) {
      continue;
    }
    if (!ReadMessageString(walk.calls, attachment.get(), kPropertyAttachContentId, walk.mailboxFileSize).empty()) {
      found = true;
    }
  }
  return found;
}

void PrintAttachment(DumpWalk& walk, LibpffItem* attachment, int index, const std::string& html) {
  const LibpffApi& api = GetLibpffApi();
  ReadMessageString(walk.calls, attachment, kPropertyAttachLongFileName, walk.mailboxFileSize);
  const std::string contentId =
      ReadMessageString(walk.calls, attachment, kPropertyAttachContentId, walk.mailboxFileSize);
  const std::string mime = ReadMessageString(walk.calls, attachment, kPropertyAttachMimeTag, walk.mailboxFileSize);
  const bool match = !contentId.empty() && html.find("cid:" + contentId) != std::string::npos;
  std::uint64_t dataSize = 0;
  if (!walk.calls.Call(api.libpff_attachment_get_data_size, attachment, &dataSize)) dataSize = 0;
  const std::int64_t flags = ReadEntryValue32(walk.calls, attachment, kPropertyAttachFlags);
  const std::int64_t render = ReadEntryValue32(walk.calls, attachment, kPropertyAttachRendering);
  const std::int64_t method = ReadEntryValue32(walk.calls, attachment, kPropertyAttachMethod);
  std::fprintf(walk.out, "    att[%d] MATCH=%d dataBytes=%llu cid=[%s] mime=%s flags=%lld render=%lld method=%lld\n",
               index, match ? 1 : 0, static_cast<unsigned long long>(dataSize), contentId.c_str(), mime.c_str(),
               static_cast<long long>(flags), static_cast<long long>(render), static_cast<long long>(method));
}

void DumpMessage(DumpWalk& walk, LibpffItem* message) {
  const LibpffApi& api = GetLibpffApi();
  const int attachments = AttachmentCount(walk.calls, message);
  const bool hasContentId = AnyAttachmentHasContentId(walk, message, attachments);
  const std::string html = ReadSizedValue(walk.calls, message, api.libpff_message_get_html_body_size,
                                          api.libpff_message_get_html_body, walk.mailboxFileSize);
  if (!hasContentId && html.find("cid:") == std::string::npos) return;
  const std::string subject = StripSubjectMarker(ReadMessageString(walk.calls, message, kPropertySubject,
                                                                   walk.mailboxFileSize));
  std::fprintf(walk.out, "--- MSG: %.55s\n", subject.c_str());
  std::fprintf(walk.out,
               "    body: html=%zu plain=%zu | nativeBody(0x1016)=%lld codepage(0x3FDE)=%lld hasRtf(0x1009)=%lld "
               "nAtt=%d\n",
               ReadBodySize(walk.calls, message, api.libpff_message_get_html_body_size),
               ReadBodySize(walk.calls, message, api.libpff_message_get_plain_text_body_size),
               static_cast<long long>(ReadEntryValue32(walk.calls, message, kPropertyNativeBody)),
               static_cast<long long>(ReadEntryValue32(walk.calls, message, kPropertyInternetCodepage)),
               static_cast<long long>(ReadEntryValue32(walk.calls, message, kPropertyRtfInSync)), attachments);
  PrintImageTags(walk.out, html);
  PrintCidContext(walk.out, html);
  for (int i = 0; i < attachments; ++i) {
    PffItem attachment(walk.calls);
    if (!walk.calls.Call(api.libpff_message_get_attachment, message, i, attachment.out()) || !attachment) continue;
    PrintAttachment(walk, attachment.get(), i, html);
  }
  ++walk.dumped;
}

void DumpFolder(DumpWalk& walk, LibpffItem* folder, int depth) {
  if (walk.dumped >= walk.limit || depth > kMaxFolderDepth) return;
  const LibpffApi& api = GetLibpffApi();
  int items = 0;
  if (walk.calls.GetNumberOfSubMessages(folder, &items)) {
    for (int i = 0; i < items && walk.dumped < walk.limit; ++i) {
      PffItem item(walk.calls);
      if (!walk.calls.Call(api.libpff_folder_get_sub_message, folder, i, item.out()) || !item) continue;
      if (IsMailItem(walk.calls, item.get())) DumpMessage(walk, item.get());
    }
  }
  int folders = 0;
  if (!walk.calls.GetNumberOfSubFolders(folder, &folders)) return;
  for (int i = 0; i < folders && walk.dumped < walk.limit; ++i) {
    PffItem subFolder(walk.calls);
    if (walk.calls.GetSubFolder(folder, i, subFolder.out())) DumpFolder(walk, subFolder.get(), depth + 1);
  }
}

}  // namespace

std::int64_t ReadEntryValue32(GuardedPffCalls& calls, LibpffItem* item, std::uint32_t propertyId) {
  const auto entry = GetLibpffApi().libpff_item_get_entry_value_32bit;
  if (entry == nullptr) return -2;
  std::uint32_t value = 0;
  if (!calls.Call(entry, item, 0, propertyId, &value, static_cast<std::uint8_t>(0))) return -1;
  return value;
}

void DumpCidImages(const std::filesystem::path& path, std::int32_t limit, std::FILE* out) {
  std::filesystem::path libraryPath;
  std::string loadError;
  if (!LoadLibpff(libraryPath, loadError)) {
    std::fprintf(out, "libpff load failed: %s\n", loadError.c_str());
    return;
  }
  GuardedPffCalls calls("cid_dump");
  MailboxFile mailbox(calls);
  switch (mailbox.Open(path)) {
    case MailboxFile::OpenResult::kOpened:
      break;
    case MailboxFile::OpenResult::kInitializeFailed:
      std::fprintf(out, "file_initialize failed\n");
      return;
    case MailboxFile::OpenResult::kOpenFailed:
      std::fprintf(out, "open failed\n");
      return;
    case MailboxFile::OpenResult::kNoRoot:
      std::fprintf(out, "no root\n");
      return;
  }
  DumpWalk walk{calls, mailbox.size(), limit, out};
  DumpFolder(walk, mailbox.root(), 0);
  if (calls.damaged()) std::fprintf(out, "the PST library faulted on damaged data; the walk stopped\n");
  std::fprintf(out, "=== dumped %d message(s) with cid ===\n", walk.dumped);
  mailbox.Close();
}

}  // namespace brantic
