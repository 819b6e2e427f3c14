// The mail walks' view of a mailbox's folder tree: which items are e-mail, folder paths,
// whether a subtree holds e-mail and the folder a walk starts from. Every library call goes
// through the walk's fault guard; once the walk is damaged the answers are empty.
#pragma once

#include <cstdint>
#include <string>

#include "mail/pff/libpff_api.h"

class GuardedPffCalls;

// True when the item's type reads as e-mail (11) or S/MIME e-mail (12).
bool IsMailItem(GuardedPffCalls& calls, LibpffItem* item);

// The folder's name, "Folder" when it has none, behind the parent's path and a backslash
// (the name alone below an empty path). Names are kept as they are.
std::wstring JoinFolderPath(GuardedPffCalls& calls, const std::wstring& parentPath, LibpffItem* folder,
                            std::uint64_t mailboxFileSize);
// The folder's name as stored, "Folder" when it has none.
std::string FolderDisplayName(GuardedPffCalls& calls, LibpffItem* folder, std::uint64_t mailboxFileSize);

// True when the folder or a folder below it holds an e-mail item; depth first, stopping at
// the first one found.
bool HasMailInSubtree(GuardedPffCalls& calls, LibpffItem* folder);

// The folder a walk starts at: the root when it holds items itself, else its one sub-folder
// with e-mail below it when exactly one has, else the root. A chosen sub-folder is also
// stored in *chosen, which the caller frees; otherwise *chosen is null.
LibpffItem* FindMailRoot(GuardedPffCalls& calls, LibpffItem* root, LibpffItem** chosen);
