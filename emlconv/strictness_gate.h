// The strictness gate: the rules under which a message that GMime parsed still counts as
// rejected, so that the repair, strip and tolerant roads take over. docs/ARCHITECTURE.md
// lists the rules.
#pragma once

#include <string>
#include <vector>

typedef struct _GMimeMessage GMimeMessage;

namespace quillfen {

// What GMime's parser reported: its warning code and the item it named.
struct ParserWarning {
  int code = 0;
  std::string item;
};

// Nesting, part and header-field counts beyond these reject a message.
constexpr int kMaxMimeDepth = 64;
constexpr int kMaxMimeParts = 10000;
constexpr int kMaxHeaderFieldsPerBlock = 1000;

// The rejection of a message's shape, which repair and strip keep as it is.
inline constexpr char kTooDeepOrTooManyPartsText[] = "The message nests too deep or holds too many parts.";

// Empty when the message passes; otherwise the error text of the first rule it breaks.
std::string CheckStrictness(GMimeMessage* message, const std::vector<ParserWarning>& warnings);

}  // namespace quillfen
