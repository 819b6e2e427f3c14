// The update check's web addresses in the current language's texts, else the built-in ones.
#pragma once

#include <string>

namespace update_check {

// The page holding the newest version's number.
std::wstring CurrentUpdateUrl();

// The page offering the download.
std::wstring CurrentDownloadUrl();

}  // namespace update_check
