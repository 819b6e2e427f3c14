// The file name under which an attached message is handed on as an ".eml" attachment.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brantic {

inline constexpr std::size_t kEmbeddedMessageNameBytes = 120;

// The subject without its bidirectional controls (stemWhenEmpty when that is empty) cut to
// 120 bytes without splitting a UTF-8 character, with control bytes and \ / : * ? " < > | as
// "_", and ".eml".
std::string EmbeddedMessageFileName(std::string_view subject, std::string_view stemWhenEmpty = "Attached message");

}  // namespace brantic
