// Text normalisation behind message identity keys: trimming, reply and forward markers,
// white-space collapsing with ASCII lower case, and the hash of a body's text. All work on
// bytes; only the ASCII letters A-Z change case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brantic {

// The text without blanks, tabs, CRs and LFs at either end.
std::string TrimSpace(std::string_view text);
// Removes one leading "re", "fw" or "fwd" marker (any case, an optional "[digits]" right
// after the word, blanks and tabs around, then a colon) and answers whether it did.
bool StripReplyPrefix(std::string& text);
// Leading and trailing white space dropped, each inner run made one blank, ASCII lower case.
std::string CollapseSpaceLower(std::string_view text);
// Trimmed, reply and forward markers removed when `stripReplyPrefixes`, then collapsed.
std::string NormalizeSubject(std::string_view subject, bool stripReplyPrefixes);
// The hash of a message's body text: the plain body when it has one, else the HTML body
// with its tags made blanks; collapsed and hashed with FNV-1a 64.
std::uint64_t HashBodyText(std::string_view htmlBody, std::string_view plainBody);
// FNV-1a 64 of the key's bytes.
std::uint64_t HashIdentityKey(std::string_view key);

}  // namespace brantic
