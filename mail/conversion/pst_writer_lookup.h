// Where the external PST writer tool and its seed mailbox are, and the check that both exist.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/user_folders.h"

// Candidate places below the program's folder, in the order they are tried.
std::vector<std::filesystem::path> PstWriterCandidates(const std::filesystem::path& programFolder);
std::vector<std::filesystem::path> SeedPstCandidates(const std::filesystem::path& programFolder);

// "KV_PST_WRITER_EXE" (or "KV_PST_WRITER_SEED") when it names an existing file, else the first
// candidate that exists, as a full path; empty when nothing was found.
std::filesystem::path FindPstWriter(const std::filesystem::path& programFolder = platform::ExecutableFolder());
std::filesystem::path FindSeedPst(const std::filesystem::path& programFolder = platform::ExecutableFolder());

// Every candidate, found or not, joined with " | ".
std::wstring DescribeWriterCandidates(const std::filesystem::path& programFolder = platform::ExecutableFolder());
std::wstring DescribeSeedCandidates(const std::filesystem::path& programFolder = platform::ExecutableFolder());

// True when both files exist; otherwise `error` says which is missing and where it was looked for.
bool CheckPstWriterFiles(const std::filesystem::path& writer, const std::filesystem::path& seed, std::string& error);
