// Test mailboxes made from a seed number: folders, messages, bodies, attachments, inline
// parts, attached messages, names in many scripts and appointments, always the same for the
// same recipe; and damage to apply to a written file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "tools/pst_writer/mail_model.h"
#include "tools/pst_writer/mailbox_writer.h"

namespace pstwriter {

struct GeneratorRecipe {
  uint64_t seed = 1;
  uint32_t folderCount = 3;         // folders below the top of the folders, some nested
  uint64_t messageCount = 20;
  uint32_t maxAttachments = 3;      // per message
  uint64_t attachmentBytes = 4096;  // mean attachment size
  bool appointments = true;         // every 10th item an appointment with an attachment
  bool attachedMessages = true;     // every 11th message carries an attached message
};

// The store key a recipe's mailbox gets: the same seed gives the same file.
StoreKey StoreKeyFromSeed(uint64_t seed);

// Calls `onMessage` for each generated message with its folder path (names from the top of
// the folders down) in generation order; `onFolder` first announces every folder path.
void GenerateMailbox(const GeneratorRecipe& recipe,
                     const std::function<void(const std::vector<std::string>&)>& onFolder,
                     const std::function<void(const std::vector<std::string>&, const MailMessage&)>& onMessage);

// The whole description as one folder tree (for small recipes): the top of the folders' contents.
MailFolder GenerateMailboxTree(const GeneratorRecipe& recipe);

// Writes a description (the contents of the top of the folders) as a new PST at `path`.
void WriteMailboxFile(const std::filesystem::path& path, const MailFolder& top, const StoreKey& key);
// Streams a recipe's mailbox into a new PST at `path` without holding it in memory.
void WriteGeneratedMailbox(const std::filesystem::path& path, const GeneratorRecipe& recipe);

// Damage: cut the file to `size` bytes, or overwrite `count` bytes at `offset` with a pattern.
void TruncateMailbox(const std::filesystem::path& path, uint64_t size);
void OverwriteMailbox(const std::filesystem::path& path, uint64_t offset, uint64_t count);

}  // namespace pstwriter
