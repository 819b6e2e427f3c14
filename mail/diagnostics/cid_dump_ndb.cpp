/*
 * Produces the inline-image listing by reading the mailbox through the node database. The folder
 * tree is listed first, then each folder's messages are turned into CidDumpMessage records and
 * printed through the shared line formatter. A message whose read raises FormatError or
 * UnsupportedValue is read again through libpff by its node id. The library is loaded and the file
 * opened at most once, on the first such message. A fault inside the library stops the walk, and
 * the closing line reports it.
 */
#include "mail/diagnostics/cid_dump_ndb.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "mail/archive/ndb_message_road.h"
#include "mail/collection/mail_tree.h"
#include "mail/diagnostics/cid_dump_lines.h"
#include "mail/diagnostics/cid_image_dump.h"
#include "mail/helpers/folder_depth.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/folder_tree.h"
#include "mail/ndb/message_object.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/libpff_loader.h"
#include "mail/pff/mailbox_file.h"
#include "mail/pff/pff_item.h"

namespace brantic {
namespace {

// A missing property becomes -1, following the listing's convention. A present value is
// zero-extended, so 0xFFFFFFFF prints as 4294967295, not -1.
std::int64_t ValueOrMissing(std::optional<uint32_t> value) { return value ? std::int64_t{*value} : -1; }

// A declared size as the library gives it: the bytes and a closing NUL; 0 when absent.
std::size_t DeclaredSize(const std::string& value) { return value.empty() ? 0 : value.size() + 1; }

// The listing's record of an e-mail; nullopt for other items. Raises ndb::FormatError or
// ndb::UnsupportedValue when the message cannot be read here.
std::optional<CidDumpMessage> ReadMessage(const ndb::MessageObject& message) {
  const ndb::MessageRowFields fields = message.RowFields();
  // A zero item type means the node is not an e-mail, and the node is skipped, as the library walk
  // skips items that are not mail.
  if (NdbMailItemType(fields) == 0) return std::nullopt;
  CidDumpMessage record;
  const std::vector<ndb::AttachmentSummary> attachments = message.Attachments();
  record.attachmentCount = static_cast<int>(attachments.size());
  for (size_t i = 0; i < attachments.size(); ++i) {
    const ndb::AttachmentSummary& attachment = attachments[i];
    record.attachments.push_back({static_cast<int>(i), attachment.contentId, attachment.mimeType,
                                  attachment.dataSize, ValueOrMissing(attachment.flags),
                                  ValueOrMissing(attachment.renderingPosition), ValueOrMissing(attachment.method)});
  }
  const ndb::MessageBodies bodies = message.Bodies();
  record.html = bodies.html;
  // The attachments and the HTML body alone decide whether the message is listed. The subject,
  // sizes and body properties are read only for messages that pass. A record returned here still
  // fails ShowsInCidDump in the caller and is dropped there.
  if (!ShowsInCidDump(record)) return record;
  const ndb::PropertyContext& properties = message.Properties();
  record.subject = StripSubjectMarker(fields.subject);
  record.htmlSize = DeclaredSize(bodies.html);
  record.plainSize = DeclaredSize(bodies.plainText);
  record.nativeBody = ValueOrMissing(properties.Integer32(kPropertyNativeBody));
  record.internetCodePage = ValueOrMissing(properties.Integer32(kPropertyInternetCodepage));
  record.rtfInSync = ValueOrMissing(properties.Integer32(kPropertyRtfInSync));
  return record;
}

// The library's file, opened for the first message the node database cannot read.
class LibraryFallback {
 public:
  // calls_ is declared before mailbox_, so it is built first and can be handed to the mailbox.
  explicit LibraryFallback(const std::filesystem::path& path) : path_(path), calls_("cid_dump"), mailbox_(calls_) {}

  // The record of the item with this id; nullopt when the library cannot read it or it is
  // not an e-mail.
  std::optional<CidDumpMessage> Read(uint32_t nid) {
    const auto byIdentifier = GetLibpffApi().libpff_file_get_item_by_identifier;
    if (!Open() || byIdentifier == nullptr) return std::nullopt;
    PffItem item(calls_);
    // The identifier of the returned item is compared with nid, so an item the library gives back
    // for a different id is never listed in its place.
    if (!calls_.Call(byIdentifier, mailbox_.file(), nid, item.out()) || !item ||
        GetItemIdentifier(calls_, item.get()) != nid || !IsMailItem(calls_, item.get())) {
      return std::nullopt;
    }
    return ReadLibraryCidMessage(calls_, item.get(), mailbox_.size());
  }

  bool faulted() const { return calls_.damaged(); }

 private:
  bool Open() {
    // tried_ makes loading and opening happen at most once. After a failure, every later Read
    // returns nullopt without trying again.
    if (!tried_) {
      tried_ = true;
      std::filesystem::path libraryPath;
      std::string loadError;
      // The fallback counts as open only when libpff loads and the mailbox opens with kOpened.
      opened_ = LoadLibpff(libraryPath, loadError) && mailbox_.Open(path_) == MailboxFile::OpenResult::kOpened;
    }
    return opened_;
  }

  std::filesystem::path path_;
  GuardedPffCalls calls_;
  MailboxFile mailbox_;
  bool tried_ = false;
  bool opened_ = false;
};

}  // namespace

bool DumpCidImagesOverNodeDatabase(const std::filesystem::path& path, std::int32_t limit, std::FILE* out) {
  std::unique_ptr<ndb::NdbFile> file;
  std::vector<ndb::FolderSummary> folders;
  try {
    std::string refusal;
    file = ndb::NdbFile::Open(path, refusal);
    // Every failure in this block returns false before anything is printed, so the caller can
    // switch to the library listing without repeating output.
    if (!file) return false;
    folders = ndb::ListFolderTree(*file, kMaxFolderDepth);
    // This call sits inside the try, so any error it raises refuses the whole file here, while
    // false still means nothing was printed.
    file->MessagesByFolder();
  } catch (const ndb::FormatError&) {
    return false;
  } catch (const ndb::UnsupportedValue&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  LibraryFallback library(path);
  std::int32_t dumped = 0;
  for (const ndb::FolderSummary& folder : folders) {
    for (const ndb::NodeEntry* node : file->MessagesByFolder().MessagesOf(folder.nid)) {
      // The limit and a library fault are checked before each message. break leaves only this
      // folder's loop; the outer loop moves on and meets the same check at the next folder's first
      // message.
      if (dumped >= limit || library.faulted()) break;
      std::optional<CidDumpMessage> message;
      try {
        message = ReadMessage(ndb::MessageObject(*file, *node));
      } catch (const ndb::FormatError&) {
        message = library.Read(node->nid);
      } catch (const ndb::UnsupportedValue&) {
        message = library.Read(node->nid);
      }
      // This check also filters records that come from the library fallback, which
      // ReadLibraryCidMessage returns unfiltered.
      if (!message || !ShowsInCidDump(*message)) continue;
      PrintCidDumpMessage(out, *message);
      ++dumped;
    }
  }
  PrintCidDumpEnd(out, dumped, library.faulted());
  return true;
}

}  // namespace brantic
