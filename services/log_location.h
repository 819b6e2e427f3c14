// Where the diagnostic log lives, decided from the program's path and the user's folders.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace services {

// The log path for a program at exePath. "kestrelvan.log" in the program's folder when that
// path stays below 260 UTF-16 units and the file opens for appending there (the probe leaves
// an empty file); otherwise roamingFolder/Kestrelvan/<appName, or "Product">/kestrelvan.log,
// with the folders it needs created. Empty when there is neither a usable program folder nor a
// roaming folder.
std::filesystem::path ChooseLogPath(const std::filesystem::path& exePath,
                                    const std::filesystem::path& roamingFolder,
                                    std::string_view appName);

// The file name of a path without its folder and its last extension; a name whose only dot
// is its first character keeps it (".exe" stays ".exe").
std::string ExeBaseNameOf(const std::filesystem::path& exePath);

}  // namespace services
