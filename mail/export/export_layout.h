// Where the attachment export puts the files of a mailbox folder.
#pragma once

#include <filesystem>
#include <string_view>

// The relative on-disk folder of a mailbox folder path such as "(folder)\Inbox\a/b": each
// "\"-separated component through SanitizeFileName, empty ones dropped, joined with "/".
// The result is empty or a relative path of plain names: it never climbs out of the
// folder it is joined to.
std::filesystem::path BuildFolderLayoutPath(std::wstring_view folderPath);

// The folder a message's attachments go to: the destination, followed by the layout path
// of the mailbox folder when the folder tree is on and the folder path is not empty.
std::filesystem::path BuildMessageOutputFolder(const std::filesystem::path& destination,
                                               std::wstring_view folderPath, bool folderTree);
