// The icon a folder gets in the folder tree, chosen by its name.
#pragma once

#include <string>
#include <string_view>

enum FolderIcon : int {
  kFolderIconPlain = 0,
  kFolderIconInbox = 1,
  kFolderIconSent = 2,
  kFolderIconDeleted = 3,
  kFolderIconDrafts = 4,
  kFolderIconJunk = 5,
  kFolderIconCount = 6,
};

// The name trimmed of white space and lower-cased in every script, as folder names compare.
std::wstring NormalizeFolderName(std::wstring_view name);

// Plain for an empty name or a mailbox root's name; otherwise the first group that holds
// the name; plain when none does.
FolderIcon FolderIconFor(std::wstring_view folderName);
