// One message of the conversion manifest as plain values, whichever reader read it, its
// attachment data files, and its JSON object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace brantic {

// The message flags' bit of a message that has been read.
inline constexpr std::uint32_t kMessageFlagRead = 0x1;

struct ManifestMessage;

struct ManifestAttachment {
  std::string name;
  std::string contentId;
  std::string mimeType;
  std::filesystem::path dataFile;            // a file attachment's data
  std::unique_ptr<ManifestMessage> message;  // an attached message, else null
};

struct ManifestMessage {
  std::string subject;  // without the subject-prefix marker
  std::string senderName;
  std::string senderAddress;
  std::string displayTo;
  std::string bodyHtml;   // as stored; the plain body is kept only without it
  std::string bodyPlain;  // UTF-8
  std::uint64_t deliveryTime = 0;  // FILETIME
  bool read = true;
  std::vector<ManifestAttachment> attachments;
};

// Attached messages deeper than this are left out.
inline constexpr int kMaxManifestNesting = 8;

// Where a conversion's readers put attachment data, and what they keep.
class ManifestFiles {
 public:
  ManifestFiles(std::filesystem::path folder, bool includeImages)
      : folder_(std::move(folder)), includeImages_(includeImages) {}
  // A new data file's path; each call names another file.
  std::filesystem::path NextDataFile();
  // Without images, inline attachments (those with a content id) are left out and image tags
  // leave the HTML body.
  bool KeepsAttachment(const std::string& contentId) const { return includeImages_ || contentId.empty(); }
  // The HTML body as the manifest carries it; the plain body is read only when it is empty.
  void PrepareHtml(std::string& html) const;

 private:
  std::filesystem::path folder_;
  bool includeImages_ = true;
  std::uint64_t files_ = 0;
};

// The name of a nameless attachment at `index` (from 0) of its message's attachments.
std::string FallbackAttachmentName(int index);

// The message's JSON object.
void WriteMessageJson(std::ostream& out, const ManifestMessage& message);

}  // namespace brantic
