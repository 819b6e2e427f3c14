// Choosing a free name for an exported file.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Highest number tried in renamed names (stem_1.ext ... stem_9999.ext).
inline constexpr int kMaxRenameNumber = 9999;

// The path to write the file called `name` (one name component) in `folder`. That is
// folder/name when `overwrite` is on or nothing, not even a dangling link, is there;
// otherwise the first free one of folder/stem_1.ext, stem_2.ext and on, and `renamed` is
// set. A candidate the file system cannot be asked about counts as free. `reserved`, when
// not empty, is never free, also with `overwrite` on (the report's own path). Without a free
// name up to kMaxRenameNumber: nullopt.
std::optional<std::filesystem::path> MakeUniqueOutputPath(const std::filesystem::path& folder,
                                                          std::wstring_view name, bool overwrite,
                                                          bool& renamed,
                                                          const std::filesystem::path& reserved = {});
