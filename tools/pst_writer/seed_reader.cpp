/*
 * Opens an existing PST through the loaded libpff interface and walks it depth first from its top
 * of folders. Within each folder, the message visitor first receives every message converted to a
 * MailMessage; then each sub-folder is reported to the folder visitor with its name path and
 * descended into. Each message's fields, recipients and attachments are read by property
 * identifier, and embedded messages are read recursively. Items libpff fails to return are skipped
 * rather than ending the walk. The seed's file size is passed into every variable-size read.
 */
#include "tools/pst_writer/seed_reader.h"

#include "mail/pff/item_properties.h"
#include "mail/pff/libpff_call.h"
#include "mail/pff/libpff_loader.h"
#include "mail/pff/pff_item.h"
#include "tools/pst_writer/write_error.h"

namespace pstwriter {
namespace {

constexpr uint32_t kTopOfFoldersNid = 0x8022;
constexpr int kAttachmentTypeItem = 'i';
constexpr uint32_t kMessageFlagRead = 0x01;
// Limits both folder depth, where going deeper throws, and embedded-message depth, where a deeper
// item is copied as plain attachment data.
constexpr size_t kMaxNesting = 32;

class SeedWalk {
 public:
  SeedWalk(uint64_t fileSize, const FolderVisitor& onFolder, const MessageVisitor& onMessage)
      : api_(GetLibpffApi()), fileSize_(fileSize), onFolder_(onFolder), onMessage_(onMessage) {}

  // `path` holds the folder names from the top of folders down to this folder. Each child's name
  // is pushed before its visit and popped after, so `path` is unchanged on return. The walk throws
  // once 33 names are present.
  void WalkFolder(LibpffItem* folder, std::vector<std::string>& path) {
    if (path.size() > kMaxNesting) throw PstWriteError("seed mailbox: folders nested too deeply");
    int messages = 0;
    // A failed count leaves the count at 0, so the folder is treated as empty.
    CallLibpff(api_.libpff_folder_get_number_of_sub_messages, folder, &messages);
    for (int i = 0; i < messages; ++i) {
      PffItem message;
      if (CallLibpff(api_.libpff_folder_get_sub_message, folder, i, message.out())) {
        onMessage_(path, ReadMessage(message.get(), 0));
      }
    }
    int folders = 0;
    CallLibpff(api_.libpff_folder_get_number_of_sub_folders, folder, &folders);
    for (int i = 0; i < folders; ++i) {
      PffItem child;
      if (!CallLibpff(api_.libpff_folder_get_sub_folder, folder, i, child.out())) continue;
      path.push_back(ReadSizedValue(child.get(), api_.libpff_folder_get_utf8_name_size,
                                    api_.libpff_folder_get_utf8_name, fileSize_));
      // The folder visitor runs before the descent, so a folder exists before any of its messages
      // are reported.
      onFolder_(path);
      WalkFolder(child.get(), path);
      path.pop_back();
    }
  }

 private:
  std::string Text(LibpffItem* item, uint32_t id) { return ReadMessageString(item, id, fileSize_); }

  // Reads a string from one record set of `item`, one row such as a recipient. The size query and
  // the read are passed to ReadBoundedValue together with the file size.
  std::string RecordText(LibpffItem* item, int set, uint32_t id) {
    return ReadBoundedValue(
        fileSize_,
        [&](size_t* size) {
          return CallLibpff(api_.libpff_item_get_entry_value_utf8_string_size, item, set, id, size, uint8_t{0});
        },
        [&](uint8_t* bytes, size_t size) {
          return CallLibpff(api_.libpff_item_get_entry_value_utf8_string, item, set, id, bytes, size, uint8_t{0});
        });
  }

  MailMessage ReadMessage(LibpffItem* item, size_t depth) {
    MailMessage message;
    message.messageClass = Text(item, 0x001A);
    // An item without a class is written as an ordinary note.
    if (message.messageClass.empty()) message.messageClass = "IPM.Note";
    message.subject = StripSubjectMarker(Text(item, 0x0037));
    message.senderName = Text(item, 0x0C1A);
    message.senderEmail = Text(item, 0x0C1F);
    message.displayTo = Text(item, 0x0E04);
    message.bodyHtml = ReadSizedValue(item, api_.libpff_message_get_html_body_size,
                                      api_.libpff_message_get_html_body, fileSize_);
    message.bodyPlain = ReadSizedValue(item, api_.libpff_message_get_plain_text_body_size,
                                       api_.libpff_message_get_plain_text_body, fileSize_);
    message.deliveryTime = ReadMessageFiletime(item, 0x0E06);
    message.submitTime = ReadMessageFiletime(item, 0x0039);
    uint32_t flags = 0;
    // The message counts as read only when the flags value is found and its 0x01 bit is set.
    message.read = CallLibpff(api_.libpff_item_get_entry_value_32bit, item, 0, uint32_t{0x0E07}, &flags, uint8_t{0}) &&
                   (flags & kMessageFlagRead) != 0;
    ReadRecipients(item, message);
    ReadAttachments(item, message, depth);
    return message;
  }

  void ReadRecipients(LibpffItem* item, MailMessage& message) {
    PffItem recipients;
    if (!CallLibpff(api_.libpff_message_get_recipients, item, recipients.out())) return;
    int sets = 0;
    CallLibpff(api_.libpff_item_get_number_of_record_sets, recipients.get(), &sets);
    for (int set = 0; set < sets; ++set) {
      MailRecipient recipient;
      recipient.name = RecordText(recipients.get(), set, 0x3001);
      recipient.email = RecordText(recipients.get(), set, 0x39FE);
      // When the first address property is empty, 0x3003 is tried as a fallback.
      if (recipient.email.empty()) recipient.email = RecordText(recipients.get(), set, 0x3003);
      uint32_t kind = kRecipientTo;
      if (CallLibpff(api_.libpff_item_get_entry_value_32bit, recipients.get(), set, uint32_t{0x0C15}, &kind, uint8_t{0})) {
        // A kind outside To..Bcc becomes To. When the lookup fails, the recipient keeps its
        // default kind.
        recipient.kind = kind >= kRecipientTo && kind <= kRecipientBcc ? kind : kRecipientTo;
      }
      message.recipients.push_back(std::move(recipient));
    }
  }

  void ReadAttachments(LibpffItem* item, MailMessage& message, size_t depth) {
    int count = 0;
    CallLibpff(api_.libpff_message_get_number_of_attachments, item, &count);
    for (int i = 0; i < count; ++i) {
      PffItem attachment;
      if (!CallLibpff(api_.libpff_message_get_attachment, item, i, attachment.out())) continue;
      MailAttachment copy;
      copy.fileName = Text(attachment.get(), 0x3707);
      copy.contentId = Text(attachment.get(), 0x3712);
      copy.mimeType = Text(attachment.get(), 0x370E);
      int type = 0;
      CallLibpff(api_.libpff_attachment_get_type, attachment.get(), &type);
      PffItem inner;
      // An embedded item is read recursively at depth + 1. Past kMaxNesting, or when libpff cannot
      // return the item, the attachment's data bytes are copied instead.
      if (type == kAttachmentTypeItem && depth < kMaxNesting &&
          CallLibpff(api_.libpff_attachment_get_item, attachment.get(), inner.out())) {
        copy.embedded.push_back(ReadMessage(inner.get(), depth + 1));
      } else {
        ReadData(attachment.get(), copy.data);
      }
      message.attachments.push_back(std::move(copy));
    }
  }

  void ReadData(LibpffItem* attachment, Bytes& data) {
    uint64_t size = 0;
    // A size larger than the whole seed file is not trusted and leaves `data` empty.
    if (!CallLibpff(api_.libpff_attachment_get_data_size, attachment, &size) || size > fileSize_) return;
    data.resize(size);
    size_t done = 0;
    while (done < data.size()) {
      LibpffError* error = nullptr;
      // One call may return fewer bytes than asked, so reads repeat until the buffer is full. Any
      // error object a call fills is freed at once. A result below 1 stops the loop, and `data` is
      // trimmed to the bytes actually read.
      ssize_t read = api_.libpff_attachment_data_read_buffer(attachment, data.data() + done, data.size() - done, &error);
      if (api_.libpff_error_free) api_.libpff_error_free(&error);
      if (read < 1) break;
      done += static_cast<size_t>(read);
    }
    data.resize(done);
  }

  const LibpffApi& api_;
  uint64_t fileSize_;
  const FolderVisitor& onFolder_;
  const MessageVisitor& onMessage_;
};

// The folder that holds the mail: the root's sub-folder with the top-of-folders identifier,
// else the root itself.
void FindTopOfFolders(const LibpffApi& api, LibpffItem* root, PffItem& top) {
  int count = 0;
  CallLibpff(api.libpff_folder_get_number_of_sub_folders, root, &count);
  for (int i = 0; i < count; ++i) {
    PffItem child;
    if (CallLibpff(api.libpff_folder_get_sub_folder, root, i, child.out()) &&
        GetItemIdentifier(child.get()) == kTopOfFoldersNid) {
      top.reset(child.release());
      return;
    }
  }
}

}  // namespace

void ReadSeedMailbox(const std::filesystem::path& path, const FolderVisitor& onFolder,
                     const MessageVisitor& onMessage) {
  std::filesystem::path library;
  std::string error;
  // The library must be loaded before GetLibpffApi is used.
  if (!LoadLibpff(library, error)) throw PstWriteError("cannot read the seed mailbox: " + error);
  const LibpffApi& api = GetLibpffApi();
  std::error_code sizeError;
  // The size is taken before opening, so a missing seed is reported as not found.
  uint64_t fileSize = std::filesystem::file_size(path, sizeError);
  if (sizeError) throw PstWriteError("seed mailbox not found: " + path.string());
  LibpffFile* file = nullptr;
  if (!CallLibpff(api.libpff_file_initialize, &file)) throw PstWriteError("cannot read the seed mailbox");
  // The guard frees the handle on every exit after initialization. It closes the file only once
  // `open` is set after a successful open.
  struct FileCloser {
    const LibpffApi& api;
    LibpffFile*& file;
    bool open = false;
    ~FileCloser() {
      if (open) CallLibpff(api.libpff_file_close, file);
      CallLibpff(api.libpff_file_free, &file);
    }
  } closer{api, file};
  if (!CallLibpff(api.libpff_file_open_wide, file, path.c_str(), api.libpff_get_access_flags_read())) {
    throw PstWriteError("the seed mailbox is damaged or not a PST file: " + path.string());
  }
  closer.open = true;
  PffItem root;
  if (!CallLibpff(api.libpff_file_get_root_folder, file, root.out())) {
    throw PstWriteError("the seed mailbox has no folders: " + path.string());
  }
  PffItem top;
  FindTopOfFolders(api, root.get(), top);
  SeedWalk walk(fileSize, onFolder, onMessage);
  std::vector<std::string> folderPath;
  walk.WalkFolder(top ? top.get() : root.get(), folderPath);
}

}  // namespace pstwriter
