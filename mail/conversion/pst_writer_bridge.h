// Runs the external PST writer tool on a manifest and a seed mailbox, retrying transient
// failures, and checks that it left the output mailbox.
#pragma once

#include <filesystem>
#include <string>

struct PstWriterRequest {
  std::filesystem::path manifestPath;  // passed with --manifest; must exist
  std::filesystem::path seedPath;      // passed with --seed; must exist
  std::filesystem::path outputPath;    // passed with --out; deleted before every run
  std::filesystem::path writerPath;    // the tool; must exist
};

// True when the tool ended with exit code 0 and the output exists. `output` receives what the
// tool printed in its last run, `error` why the call failed ("Cannot write <output>: <the
// system's reason>." when the output's disk refused a write); both are cleared first.
bool PstWriterBridge(const PstWriterRequest& request, std::string& output, std::string& error);

// One chunk: the tool writes `output` from the seed; with `append` it writes `chunkOutput` from
// the current `output`, which `chunkOutput` then replaces.
bool RunPstWriterChunk(const std::filesystem::path& manifest, bool append, const std::filesystem::path& output,
                       const std::filesystem::path& chunkOutput, const std::filesystem::path& seed,
                       const std::filesystem::path& writer, std::string& error);
