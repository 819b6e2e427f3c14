// Work files made beside a target, so that a finished file can be renamed over it.
#pragma once

#include <filesystem>
#include <string_view>

// Creates a new empty file in the target's folder under platform::AsideName of the target's
// stem (its ASCII letters, digits, '-' and '_' only) with `suffix` (".pdf") at the end, and
// returns its path; empty when it cannot be created. The caller renames or removes it.
std::filesystem::path MakeTempSibling(const std::filesystem::path& target, std::string_view suffix);

// Renames source over target, replacing it; false when that fails.
bool ReplaceWithFile(const std::filesystem::path& source, const std::filesystem::path& target);
