// Where the attachment export puts the files of a mailbox folder.
#pragma once

#include <filesystem>
#include <string_view>

// The relative on-disk folder of a mailbox folder path such as "(folder)\Inbox\a/b": each
// "\"-separated component through SanitizeFileName, empty ones dropped, joined with "/".
// The result is empty or a relative path of plain names: it never climbs out of the
// folder it is joined to.
std::filesystem::path BuildFolderLayoutPath(std::wstring_view folderPath);

