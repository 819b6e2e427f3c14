// What Debian's readpst (pst-utils) sees in a mailbox: one mbox per mail folder, read back
// into its messages' texts and the decoded bytes of every base64 part.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ReadpstFolder {
  std::vector<std::string> messages;     // each message's text, in mailbox order
  std::vector<std::string> attachments;  // the decoded base64 parts of all its messages
};

// Folder path (names below the store, joined by "/") to what readpst wrote there; nothing
// when readpst is not installed or fails.
std::optional<std::map<std::string, ReadpstFolder>> ReadWithReadpst(const std::filesystem::path& mailbox,
                                                                    const std::filesystem::path& scratch);

}  // namespace testsupport
