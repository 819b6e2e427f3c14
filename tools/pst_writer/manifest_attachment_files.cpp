// Reading the data files a manifest names for a message's attachments.
#include <fstream>
#include <system_error>

#include "tools/pst_writer/manifest_reader.h"
#include "tools/pst_writer/write_error.h"

namespace pstwriter {

// Attached messages are loaded first, recursively, and attachments without a data file are left as
// they are; any failure throws PstWriteError naming the file.
void LoadAttachmentFiles(MailMessage& message) {
  for (MailAttachment& attachment : message.attachments) {
    for (MailMessage& inner : attachment.embedded) LoadAttachmentFiles(inner);
    if (attachment.dataFile.empty()) continue;
    std::ifstream in(attachment.dataFile, std::ios::binary);
    if (!in || std::filesystem::is_directory(attachment.dataFile)) {
      throw PstWriteError("attachment file not found: " + attachment.dataFile);
    }
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(attachment.dataFile, sizeError);
    if (sizeError) throw PstWriteError("cannot read attachment file " + attachment.dataFile);
    // Written as a subtraction so offset plus length cannot overflow; with no length the rest of
    // the file is read, e.g. a 100-byte file at offset 40 gives 60 bytes.
    if (attachment.dataOffset > size ||
        (attachment.dataLength && *attachment.dataLength > size - attachment.dataOffset)) {
      throw PstWriteError("attachment range beyond its file " + attachment.dataFile);
    }
    const uint64_t length = attachment.dataLength.value_or(size - attachment.dataOffset);
    attachment.data.resize(static_cast<size_t>(length));
    in.seekg(static_cast<std::streamoff>(attachment.dataOffset));
    in.read(reinterpret_cast<char*>(attachment.data.data()), static_cast<std::streamsize>(length));
    // A read that stops before `length` bytes throws as well, so data is never left partly filled.
    if (!in || static_cast<uint64_t>(in.gcount()) != length) {
      throw PstWriteError("cannot read attachment file " + attachment.dataFile);
    }
  }
}

}  // namespace pstwriter
