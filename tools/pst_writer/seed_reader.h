// Reads an existing PST (the seed) through libpff, folder by folder and message by message,
// so that its contents can be written again into a new file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/pst_writer/mail_model.h"

namespace pstwriter {

using FolderVisitor = std::function<void(const std::vector<std::string>& path)>;
using MessageVisitor = std::function<void(const std::vector<std::string>& path, const MailMessage&)>;

// Visits every folder below the seed's top of folders (paths are folder names from there
// down) and every message in it. Throws PstWriteError when the seed cannot be opened.
void ReadSeedMailbox(const std::filesystem::path& path, const FolderVisitor& onFolder,
                     const MessageVisitor& onMessage);

}  // namespace pstwriter
