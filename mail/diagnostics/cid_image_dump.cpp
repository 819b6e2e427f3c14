/*
 * Implements the inline-image listing over libpff and chooses between the two readers.
 * DumpCidImages tries the node-database listing first when asked to, and falls back to the library
 * walk when that listing refuses the file. The library walk loads libpff, opens the mailbox and
 * recurses from the root, reading each folder's messages before its sub-folders. A shared DumpWalk
 * carries the guarded call wrapper, the file size, the limit and the running count.
 * ReadLibraryCidMessage and ReadEntryValue32 also serve the node-database listing for the messages
 * it hands to the library.
 */
#include "mail/diagnostics/cid_image_dump.h"

#include <algorithm>
#include <string>

#include "mail/collection/mail_tree.h"
#include "mail/diagnostics/cid_dump_lines.h"
#include "mail/diagnostics/cid_dump_ndb.h"
#include "mail/helpers/folder_depth.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/libpff_loader.h"
#include "mail/pff/mailbox_file.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"

namespace brantic {
namespace {

constexpr std::uint32_t kPropertyAttachFlags = 0x3714;
constexpr std::uint32_t kPropertyAttachRendering = 0x370B;
constexpr std::uint32_t kPropertyAttachMethod = 0x3705;

// State shared down the recursion. dumped is the only field that changes, and it is compared with
// limit at every level.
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
  // A failed call gives 0, the same as an absent body in the node-database reader.
  return calls.Call(sizeEntry, message, &size) ? size : 0;
}

int AttachmentCount(GuardedPffCalls& calls, LibpffItem* message) {
  int count = 0;
  if (!calls.Call(GetLibpffApi().libpff_message_get_number_of_attachments, message, &count)) return 0;
  // A failed call or a negative count gives 0, so the attachment loop then runs no times.
  return std::max(count, 0);
}

CidDumpAttachment ReadAttachment(GuardedPffCalls& calls, LibpffItem* attachment, int index,
                                 std::uint64_t mailboxFileSize) {
  CidDumpAttachment line;
  line.index = index;
  ReadMessageString(calls, attachment, kPropertyAttachLongFileName, mailboxFileSize);
  line.contentId = ReadMessageString(calls, attachment, kPropertyAttachContentId, mailboxFileSize);
  line.mimeType = ReadMessageString(calls, attachment, kPropertyAttachMimeTag, mailboxFileSize);
  // dataBytes is set to 0 after a failed call, whatever the call left in it.
  if (!calls.Call(GetLibpffApi().libpff_attachment_get_data_size, attachment, &line.dataBytes)) line.dataBytes = 0;
  line.flags = ReadEntryValue32(calls, attachment, kPropertyAttachFlags);
  line.rendering = ReadEntryValue32(calls, attachment, kPropertyAttachRendering);
  line.method = ReadEntryValue32(calls, attachment, kPropertyAttachMethod);
  return line;
}

void DumpFolder(DumpWalk& walk, LibpffItem* folder, int depth) {
  // Depth starts at 0 for the root. A folder deeper than kMaxFolderDepth is not visited, and its
  // messages are not listed.
  if (walk.dumped >= walk.limit || depth > kMaxFolderDepth) return;
  const LibpffApi& api = GetLibpffApi();
  int items = 0;
  // When the message count cannot be read, the folder's messages are skipped but its sub-folders
  // are still walked.
  if (walk.calls.GetNumberOfSubMessages(folder, &items)) {
    for (int i = 0; i < items && walk.dumped < walk.limit; ++i) {
      PffItem item(walk.calls);
      // A message that fails to load is skipped and the index moves on; the limit is checked again
      // before every message.
      if (!walk.calls.Call(api.libpff_folder_get_sub_message, folder, i, item.out()) || !item) continue;
      if (!IsMailItem(walk.calls, item.get())) continue;
      const CidDumpMessage message = ReadLibraryCidMessage(walk.calls, item.get(), walk.mailboxFileSize);
      if (!ShowsInCidDump(message)) continue;
      PrintCidDumpMessage(walk.out, message);
      ++walk.dumped;
    }
  }
  int folders = 0;
  if (!walk.calls.GetNumberOfSubFolders(folder, &folders)) return;
  for (int i = 0; i < folders && walk.dumped < walk.limit; ++i) {
    PffItem subFolder(walk.calls);
    // A sub-folder that cannot be opened is skipped, and its siblings are still walked.
    if (walk.calls.GetSubFolder(folder, i, subFolder.out())) DumpFolder(walk, subFolder.get(), depth + 1);
  }
}

void DumpOverLibrary(const std::filesystem::path& path, std::int32_t limit, std::FILE* out) {
  std::filesystem::path libraryPath;
  std::string loadError;
  if (!LoadLibpff(libraryPath, loadError)) {
    std::fprintf(out, "libpff load failed: %s\n", loadError.c_str());
    return;
  }
  GuardedPffCalls calls("cid_dump");
  MailboxFile mailbox(calls);
  // Each Open failure prints its own one-line reason and ends the listing with no closing count
  // line.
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
  // The closing line reports a fault when any guarded call faulted during the walk.
  PrintCidDumpEnd(out, walk.dumped, calls.damaged());
  mailbox.Close();
}

}  // namespace

CidDumpMessage ReadLibraryCidMessage(GuardedPffCalls& calls, LibpffItem* message, std::uint64_t mailboxFileSize) {
  const LibpffApi& api = GetLibpffApi();
  CidDumpMessage record;
  record.attachmentCount = AttachmentCount(calls, message);
  // An attachment that fails to load is skipped, but the others keep their own index. The att[]
  // numbers therefore follow the message's attachment table and can have gaps.
  for (int i = 0; i < record.attachmentCount; ++i) {
    PffItem attachment(calls);
    if (!calls.Call(api.libpff_message_get_attachment, message, i, attachment.out()) || !attachment) continue;
    record.attachments.push_back(ReadAttachment(calls, attachment.get(), i, mailboxFileSize));
  }
  record.html = ReadSizedValue(calls, message, api.libpff_message_get_html_body_size,
                               api.libpff_message_get_html_body, mailboxFileSize);
  // This is the same early return as in the node-database reader: only messages that will be
  // listed get their subject, sizes and body properties read.
  if (!ShowsInCidDump(record)) return record;
  record.subject = StripSubjectMarker(ReadMessageString(calls, message, kPropertySubject, mailboxFileSize));
  record.htmlSize = ReadBodySize(calls, message, api.libpff_message_get_html_body_size);
  record.plainSize = ReadBodySize(calls, message, api.libpff_message_get_plain_text_body_size);
  record.nativeBody = ReadEntryValue32(calls, message, kPropertyNativeBody);
  record.internetCodePage = ReadEntryValue32(calls, message, kPropertyInternetCodepage);
  record.rtfInSync = ReadEntryValue32(calls, message, kPropertyRtfInSync);
  return record;
}

std::int64_t ReadEntryValue32(GuardedPffCalls& calls, LibpffItem* item, std::uint32_t propertyId) {
  const auto entry = GetLibpffApi().libpff_item_get_entry_value_32bit;
  // -2 for "no entry point" is kept apart from -1 for "property not readable". A value that is
  // read is zero-extended from 32 bits.
  if (entry == nullptr) return -2;
  std::uint32_t value = 0;
  if (!calls.Call(entry, item, 0, propertyId, &value, static_cast<std::uint8_t>(0))) return -1;
  return value;
}

void DumpCidImages(const std::filesystem::path& path, std::int32_t limit, std::FILE* out, CidDumpReader reader) {
  // The library walk runs when kLibraryOnly is chosen, or when the node-database listing returns
  // false, which it does only before printing anything.
  if (reader == CidDumpReader::kNodeDatabaseFirst && DumpCidImagesOverNodeDatabase(path, limit, out)) return;
  DumpOverLibrary(path, limit, out);
}

}  // namespace brantic
