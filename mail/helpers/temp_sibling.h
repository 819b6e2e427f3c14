// Work files made beside a target, so that a finished file can be renamed over it, and the
// note a failure adds when it left an earlier target in place.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Creates a new empty file in the target's folder under platform::AsideName of the target's
// stem (its ASCII letters, digits, '-' and '_' only) with `suffix` (".pdf") at the end, and
// returns its path; empty, with the reason in error when given, when it cannot be created. The
// caller renames or removes it.
std::filesystem::path MakeTempSibling(const std::filesystem::path& target, std::string_view suffix,
                                      std::error_code* error = nullptr);

// The same name for a file that another program is to create: the folder is seen to take a
// new file (one is made and removed at once), and no empty file waits under the name while
// that program runs, which a kill would leave behind.
std::filesystem::path FreeTempSibling(const std::filesystem::path& target, std::string_view suffix,
                                      std::error_code* error = nullptr);

// Renames source over target, replacing it; the rename's error.
std::error_code RenameOverTarget(const std::filesystem::path& source, const std::filesystem::path& target);

// After a failure: appends " The existing file <target> was not replaced." to the error when
// a file is at the target, so that an earlier output is not taken for the new one.
void NoteKeptTarget(const std::filesystem::path& target, std::string& error);

// Removes the work files that killed runs left in the target's folder (platform::AsideName
// names of processes that no longer run).
void RemoveStaleSiblings(const std::filesystem::path& target);
