/*
 * Streams an attachment into the write queue as 1 MiB pieces filled from the reader's callback.
 * The file ends with a final piece only when the read completes.
 */
#include "mail/export/pieced_write.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

void SubmitInPieces(FileWriteQueue& queue, const brantic::PwxAttachment& attachment, platform::AsideFile file) {
  FileWriteQueue::PiecedFile pieces(std::move(file));
  std::string piece = queue.TakeBuffer(kWritePieceBytes);
  bool whole = false;
  try {
    whole = attachment.readPieces([&](std::string_view bytes) {
      while (!bytes.empty()) {
        const std::size_t take = std::min(kWritePieceBytes - piece.size(), bytes.size());
        piece.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (piece.size() == kWritePieceBytes) {
          queue.SubmitPiece(pieces, std::move(piece), false, attachment.leaveMailboxWhile);
          piece = queue.TakeBuffer(kWritePieceBytes);
        }
      }
    });
  } catch (...) {
    queue.AbandonPieces(pieces);
    throw;
  }
  if (whole) {
    // The final piece carries the rest, possibly empty. 2.5 MiB gives two full pieces inside the
    // callback and a 0.5 MiB final one; exactly 1 MiB gives one full piece and an empty final one.
    queue.SubmitPiece(pieces, std::move(piece), true, attachment.leaveMailboxWhile);
  } else {
    queue.AbandonPieces(pieces);
  }
}
