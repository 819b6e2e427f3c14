/*
 * Runs the readpst tool on a mailbox into a scratch folder, repeating failed runs, then walks the
 * per-folder "mbox" files it leaves. Each mbox is split into message texts, and its base64 parts
 * are decoded into bytes. ReadWithReadpst drives the process and collects results; ReadMbox and
 * DecodeBase64 parse what it wrote. The result is empty when the tool is absent or every attempt
 * fails.
 */
#include "tests/support/file_contents.h"
#include "tests/tools/pst_writer/readpst_reference.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/process_runner.h"
#include "platform/tool_lookup.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

constexpr int kAttempts = 5;

// Characters outside the base64 alphabet are skipped, including "=" padding. Each 6-bit value is
// shifted in, and a byte is emitted once 8 bits are held: "TWE=" gives 'M' then 'a'.
std::string DecodeBase64(const std::string& text) {
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26
              : c >= '0' && c <= '9' ? c - '0' + 52 : c == '+' ? 62 : c == '/' ? 63 : -1;
    if (value < 0) continue;
    buffer = buffer << 6 | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>(buffer >> bits & 0xFF));
    }
  }
  return out;
}

ReadpstFolder ReadMbox(const fs::path& mbox) {
  ReadpstFolder folder;
  const std::vector<std::string> lines = testsupport::ReadFileLines(mbox);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A "From " line starts a new message. Lines before the first one belong to no message and are
    // dropped.
    if (line.rfind("From ", 0) == 0) {
      folder.messages.emplace_back();
    } else if (!folder.messages.empty()) {
      folder.messages.back() += line + "\n";
    }
    // After a base64 header, the rest of that part's headers are skipped up to the blank line. The
    // encoded lines up to the next blank line or "--" boundary are then consumed here, so they
    // never join the message text.
    if (line != "Content-Transfer-Encoding: base64") continue;
    while (i + 1 < lines.size() && !lines[i + 1].empty()) ++i;  // the rest of the part's headers
    ++i;
    std::string encoded;
    while (i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1].rfind("--", 0) != 0) {
      encoded += lines[++i];
    }
    folder.attachments.push_back(DecodeBase64(encoded));
  }
  return folder;
}

}  // namespace

std::optional<std::map<std::string, ReadpstFolder>> ReadWithReadpst(const fs::path& mailbox,
                                                                    const fs::path& scratch) {
  platform::ProcessRequest request;
  request.program = platform::FindTool("readpst");
  if (request.program.empty()) return std::nullopt;
  const fs::path target = scratch / "readpst";
  request.arguments = {"-r", "-D", "-q", "-o", target.string(), mailbox.string()};
  request.standardOutput = platform::OutputHandling::kDiscard;
  request.standardError = platform::OutputHandling::kDiscard;
  request.timeout = std::chrono::minutes(2);
  // readpst now and then ends with a crash part way through: such a run is repeated.
  bool complete = false;
  // Each attempt starts from an emptied target folder, so files from a run that crashed part way
  // through do not mix with the next run's.
  for (int attempt = 0; attempt < kAttempts && !complete; ++attempt) {
    fs::remove_all(target);
    fs::create_directories(target);
    complete = platform::RunProcess(request).Succeeded();
  }
  if (!complete) return std::nullopt;

  std::map<std::string, ReadpstFolder> folders;
  for (const fs::directory_entry& store : fs::directory_iterator(target)) {
    for (fs::recursive_directory_iterator it(store.path()), end; it != end; ++it) {
      if (it->is_regular_file() && it->path().filename() == "mbox") {
        // Keyed by the mbox's folder relative to the store's top folder, in "/" form. An mbox
        // directly in the store's folder gets the key ".".
        folders[fs::relative(it->path().parent_path(), store.path()).generic_string()] = ReadMbox(it->path());
      }
    }
  }
  return folders;
}

}  // namespace testsupport
