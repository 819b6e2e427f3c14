// The full-message walk of a folder and the export of attached messages as ".eml" attachments,
// read through the library or the node database.
#include <cstdint>
#include <string>
#include <utility>

#include "mail/archive/damage_flags.h"
#include "mail/archive/pst_archive.h"
#include "mail/eml/embedded_message_name.h"
#include "mail/eml/eml_writer.h"
#include "mail/message/pst_message.h"
#include "mail/mime/placeholder_domain.h"
#include "mail/ndb/message_object.h"
#include "mail/pff/pff_item.h"

using brantic::PstMessage;
using brantic::PstMessageInfo;
using brantic::PwxAttachment;

namespace {

// Attached messages at most this deep are exported; top-level messages have depth 0.
constexpr int32_t kMaxEmbeddedMessageDepth = 4;

// The nesting of attached messages being loaded on this thread.
thread_local int32_t embeddedMessageDepth = 0;

// RAII counter for the thread's attached-message depth. It is raised on construction and lowered
// on destruction, so an early return or exception still restores the depth.
class EmbeddedDepthScope {
 public:
  EmbeddedDepthScope() { ++embeddedMessageDepth; }
  ~EmbeddedDepthScope() { --embeddedMessageDepth; }
  EmbeddedDepthScope(const EmbeddedDepthScope&) = delete;
  EmbeddedDepthScope& operator=(const EmbeddedDepthScope&) = delete;
};

// The ".eml" attachment of a loaded attached message; false when no text was written.
bool EmlAttachment(const PstMessage& message, PwxAttachment& output, uint32_t* damageFlags) {
  // Attachment text is built with the placeholder mail domain.
  const brantic::EmlBuildOptions options{false, false, std::string(brantic::kPlaceholderMailDomain)};
  std::string text;
  std::string errorText;
  brantic::EmlBuildStats stats;
  // An empty result counts as a failure, just as a failed build does.
  if (!brantic::BuildEml(message, options, text, stats, errorText) || text.empty()) return false;
  // Only the bits in kDamageMask from the attached message are merged into the caller's flags.
  if (damageFlags != nullptr) *damageFlags |= message.recoveryFlags & brantic::kDamageMask;
  output.fileName = brantic::EmbeddedMessageFileName(message.subject);
  output.mimeType = "message/rfc822";
  output.contentId.clear();
  output.isInline = false;
  output.data = std::move(text);
  return true;
}

}  // namespace

bool PstArchive::ForEachFolderFullMessage(int32_t folderIndex, const PstMessageCallback& onMessage,
                                          const PstFullMessageCallback& onFullMessage,
                                          std::string& errorText) {
  errorText.clear();
  if (!isOpen || !IsValidFolderIndex(folderIndex)) {
    errorText = "Invalid folder index.";
    return false;
  }
  const bool fromVirtualFolder = folders[folderIndex].isVirtual;
  // Without a full-message callback, no message is loaded and the walk goes on.
  const auto loadAndHandOver = [this, &onFullMessage, fromVirtualFolder](
                                   GuardedPffCalls& calls, LibpffItem* item, const PstMessageInfo& row) {
    if (!onFullMessage) return true;
    PstMessage message;
    message.folderIndex = row.folderIndex;
    message.messageIndex = row.messageIndex;
    // Each message starts with the archive's row damage flags.
    message.recoveryFlags = rowFlags;
    message.fromVirtualFolder = fromVirtualFolder;
    LoadMessage(calls, item, message);
    // The callback's answer becomes the walk's answer for this message.
    return onFullMessage(row, message);
  };
  PriorityLock lock(*this);
  // kPassOver is handed to the walk to say how non-mail items listed in the folder are treated.
  return WalkFolderMessages(lock, folderIndex, onMessage, loadAndHandOver, errorText, ListedNonMail::kPassOver);
}

bool PstArchive::ExportEmbeddedMessage(LibpffItem* attachment, PwxAttachment& output,
                                       uint32_t* damageFlags) {
  // Top-level messages load at depth 0, and each attached message loads one level deeper. Once the
  // counter reaches 4, the attachment is not exported and false is returned.
  if (embeddedMessageDepth >= kMaxEmbeddedMessageDepth) return false;
  PstMessage message;
  message.folderIndex = -1;
  message.messageIndex = -1;
  message.recoveryFlags = rowFlags;
  {
    GuardedPffCalls calls = Calls("embedded_message");
    PffItem item(calls);
    // Fails both when the call fails and when it succeeds but leaves the item empty.
    if (!calls.Call(GetLibpffApi().libpff_attachment_get_item, attachment, item.out()) || !item) {
      return false;
    }
    // A fault is reported by the guard; the message keeps what was read before it.
    const EmbeddedDepthScope depth;
    LoadMessage(calls, item.get(), message);
  }
  return EmlAttachment(message, output, damageFlags);
}

bool PstArchive::ExportNodeDatabaseEmbeddedMessage(const ndb::MessageObject& attached, PwxAttachment& output,
                                                   uint32_t* damageFlags) {
  if (embeddedMessageDepth >= kMaxEmbeddedMessageDepth) return false;
  PstMessage start;
  start.folderIndex = -1;
  start.messageIndex = -1;
  start.recoveryFlags = rowFlags;
  PstMessage message;
  {
    const EmbeddedDepthScope depth;
    // The counter is raised around the node-database read for the same reason as in
    // ExportEmbeddedMessage.
    message = ReadNodeDatabaseMessage(attached, start);
  }
  return EmlAttachment(message, output, damageFlags);
}

std::function<bool(const ndb::MessageObject&, PwxAttachment&)> PstArchive::NodeDatabaseAttachedMessageExport(
    uint32_t* damageFlags) {
  return [this, damageFlags](const ndb::MessageObject& attached, PwxAttachment& record) {
    if (ExportNodeDatabaseEmbeddedMessage(attached, record, damageFlags)) return true;
    // Any failed export, including one refused for depth, marks the caller's damage flags as an
    // incomplete attachment.
    if (damageFlags != nullptr) *damageFlags |= brantic::kDamageAttachmentIncomplete;
    return false;
  };
}
