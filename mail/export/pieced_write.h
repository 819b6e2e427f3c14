// Writing an attachment whose data are streamed (PwxAttachment::readPieces) through the write
// queue in bounded pieces, so it is never held whole.
#pragma once

#include <cstddef>

#include "mail/export/file_write_queue.h"
#include "mail/export/pwx_attachment.h"
#include "platform/unique_fd.h"

// Bytes per piece handed to the queue.
inline constexpr std::size_t kWritePieceBytes = std::size_t{1} << 20;

// Hands the data to `queue` as a pieced file of `file`, waiting for room through the
// attachment's leaveMailboxWhile; a read that fails (or throws) ends the file as failed, so the
// queue never waits for a piece that will not come.
void SubmitInPieces(FileWriteQueue& queue, const brantic::PwxAttachment& attachment, platform::AsideFile file);
