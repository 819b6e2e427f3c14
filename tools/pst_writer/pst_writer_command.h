// The pst_writer command: a mailbox from a manifest and a seed, an empty seed mailbox, or a
// generated test mailbox; always written under a temporary name and renamed when complete.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace pstwriter {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Runs the command with its arguments (without the program name). On failure writes one line
// with the reason to `errors`; a failure that may pass on a retry says "IOException", and one
// of the output's disk reads "pst_writer: cannot write <output>: <the system's reason>".
int RunPstWriter(const std::vector<std::string>& arguments, std::ostream& errors);

// The name the output is written under until it is complete.
std::filesystem::path TemporaryOutputName(const std::filesystem::path& output);

}  // namespace pstwriter
