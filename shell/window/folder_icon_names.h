// The folder names, in many languages, that give a folder its icon in the folder tree.
#pragma once

#include <string_view>
#include <vector>

namespace folder_icons {

const std::vector<std::wstring_view>& RootNames();
const std::vector<std::wstring_view>& InboxNames();
const std::vector<std::wstring_view>& SentNames();
const std::vector<std::wstring_view>& DeletedNames();
const std::vector<std::wstring_view>& DraftNames();
const std::vector<std::wstring_view>& JunkNames();

}  // namespace folder_icons
