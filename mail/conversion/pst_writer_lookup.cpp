/*
 * Finds the external PST writer executable and its seed PST. An environment variable that names an
 * existing regular file is used first. Otherwise the fixed candidates below the program folder are
 * tried in order, and the first one that exists is returned as an absolute, lexically normalised
 * path. The same candidate lists feed the descriptions, so CheckPstWriterFiles can name in its
 * error text the places that were looked in. An empty path means not found throughout.
 */
#include "mail/conversion/pst_writer_lookup.h"

#include <cstdlib>

#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// The full path of a file that exists; empty otherwise.
fs::path ResolveExistingPath(const fs::path& path) {
  if (path.empty()) return {};
  std::error_code error;
  // The error_code overloads keep a bad path or an access failure from throwing. Such a failure
  // gives an empty path, and so does a directory or a file that is not there.
  const fs::path full = fs::absolute(path, error).lexically_normal();
  return !error && fs::is_regular_file(full, error) ? full : fs::path();
}

fs::path GetEnvPath(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives an empty path, and so does one naming a missing file. FindFile then
  // falls back to the candidates rather than failing.
  return value != nullptr ? ResolveExistingPath(value) : fs::path();
}

fs::path FindFile(const char* variable, const std::vector<fs::path>& candidates) {
  if (fs::path fromEnvironment = GetEnvPath(variable); !fromEnvironment.empty()) return fromEnvironment;
  for (const fs::path& candidate : candidates) {
    if (fs::path found = ResolveExistingPath(candidate); !found.empty()) return found;
  }
  return {};
}

std::wstring JoinCandidates(const std::vector<fs::path>& candidates) {
  std::wstring joined;
  for (const fs::path& candidate : candidates) {
    if (!joined.empty()) joined += L" | ";
    joined += platform::Utf8ToWide(candidate.string());
  }
  return joined;
}

bool IsExistingFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::vector<fs::path> PstWriterCandidates(const fs::path& programFolder) {
  // The second candidate climbs two levels above the program folder. For C:/app/out/bin it is
  // C:/app/out/bin/../../distrib/tools/pst_writer, which ResolveExistingPath normalises to
  // C:/app/distrib/tools/pst_writer.
  return {programFolder / "tools" / "pst_writer", programFolder / ".." / ".." / "distrib" / "tools" / "pst_writer"};
}

std::vector<fs::path> SeedPstCandidates(const fs::path& programFolder) {
  const fs::path tools = programFolder / "tools";
  return {tools / "seed_empty.pst", tools / "seed.pst", tools / "seed_fixture.pst"};
}

fs::path FindPstWriter(const fs::path& programFolder) {
  return FindFile("KV_PST_WRITER_EXE", PstWriterCandidates(programFolder));
}

fs::path FindSeedPst(const fs::path& programFolder) {
  return FindFile("KV_PST_WRITER_SEED", SeedPstCandidates(programFolder));
}

std::wstring DescribeWriterCandidates(const fs::path& programFolder) {
  return JoinCandidates(PstWriterCandidates(programFolder));
}

std::wstring DescribeSeedCandidates(const fs::path& programFolder) {
  return JoinCandidates(SeedPstCandidates(programFolder));
}

bool CheckPstWriterFiles(const fs::path& writer, const fs::path& seed, std::string& error) {
  const char kQuarantine[] = ". If the file was there before, check the antivirus quarantine.";
  if (writer.empty()) {
    error = "pst_writer.exe not found. Looked in: " + platform::WideToUtf8(DescribeWriterCandidates()) + kQuarantine;
    return false;
  }
  // A non-empty path is still checked, so a path that does not name a regular file is reported by
  // itself rather than with the candidate list.
  if (!IsExistingFile(writer)) {
    error = "pst_writer.exe not found: " + writer.string() + kQuarantine;
    return false;
  }
  if (seed.empty()) {
    error = "Seed PST not found. Looked in: " + platform::WideToUtf8(DescribeSeedCandidates()) + ".";
    return false;
  }
  if (!IsExistingFile(seed)) {
    error = "Seed PST not found: " + seed.string() + ".";
    return false;
  }
  return true;
}
