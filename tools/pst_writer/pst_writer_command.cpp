/*
 * Turns the command line into a flag-to-value map, checks that an output and exactly one mode are
 * given, and runs that mode into a temporary file beside the output. The TemporaryOutput guard
 * removes that file in its destructor unless Run reaches Commit, which renames it onto the output;
 * a failing run therefore leaves nothing under the output name. RunPstWriter catches every
 * exception and reports it as one line. Usage errors add the usage text and return 2, and other
 * failures return 1.
 */
#include "tools/pst_writer/pst_writer_command.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>

#include "platform/aside_file.h"
#include "tools/pst_writer/mailbox_generator.h"
#include "tools/pst_writer/mailbox_writer.h"
#include "tools/pst_writer/manifest_reader.h"
#include "tools/pst_writer/seed_reader.h"
#include "tools/pst_writer/write_error.h"

namespace pstwriter {
namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: pst_writer --manifest M --seed S --out O | --empty --out O | "
    "--generate --messages N [--random-seed R] [--folders F] [--attachment-bytes B] "
    "[--max-attachments K] --out O";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Options = std::map<std::string, std::string>;

// Each flag may appear once. A flag that takes a value consumes the next argument whatever it is,
// so "--out --empty" sets the output to "--empty". Flags without a value are stored with an empty
// string, so callers test them with count.
Options ParseOptions(const std::vector<std::string>& arguments) {
  static const std::map<std::string, bool> kTakesValue = {
      {"--manifest", true}, {"--seed", true},          {"--out", true},
      {"--empty", false},   {"--generate", false},     {"--messages", true},
      {"--random-seed", true}, {"--folders", true},    {"--attachment-bytes", true},
      {"--max-attachments", true}};
  Options options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    auto known = kTakesValue.find(arguments[i]);
    if (known == kTakesValue.end()) throw UsageError("unknown argument " + arguments[i]);
    if (options.count(arguments[i])) throw UsageError(arguments[i] + " given twice");
    if (known->second && i + 1 >= arguments.size()) throw UsageError(arguments[i] + " needs a value");
    const std::string& name = arguments[i];
    options[name] = known->second ? arguments[i + 1] : "";
    if (known->second) ++i;
  }
  return options;
}

// The whole text must be a decimal number. "12" gives 12, while "12k", "-1", an empty value or a
// number beyond 64 bits throws a usage error. An absent flag yields `fallback`.
uint64_t Number(const Options& options, const std::string& name, uint64_t fallback) {
  auto found = options.find(name);
  if (found == options.end()) return fallback;
  uint64_t value = 0;
  const std::string& text = found->second;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) throw UsageError(name + " needs a number");
  return value;
}

// equivalent answers only when the files exist. When it reports false or fails, the normalized
// spellings are compared instead, so an output that does not exist yet is still matched against
// the same path written differently.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

// The output under a temporary name beside it; removed unless committed.
class TemporaryOutput {
 public:
  // Removes any file already at the temporary name; the error code keeps a missing file from
  // throwing.
  explicit TemporaryOutput(const fs::path& output)
      : output_(output), temporary_(TemporaryOutputName(output)) {
    std::error_code error;
    fs::remove(temporary_, error);
  }
  ~TemporaryOutput() {
    std::error_code error;
    if (!committed_) fs::remove(temporary_, error);
  }
  const fs::path& path() const { return temporary_; }
  void Commit() {
    // On failure committed_ stays false, so the destructor still removes the temporary.
    if (::rename(temporary_.c_str(), output_.c_str()) != 0) {
      ThrowSystemError("cannot rename the output to " + output_.string(), errno);
    }
    committed_ = true;
  }

 private:
  fs::path output_;
  fs::path temporary_;
  bool committed_ = false;
};

// Walks the names down from the top of folders, reusing a child that FindFolder finds and adding
// one otherwise. A path seen again therefore maps to the same folder.
MailboxWriter::FolderHandle FolderAtPath(MailboxWriter& writer, const std::vector<std::string>& path) {
  MailboxWriter::FolderHandle handle = writer.TopOfFolders();
  for (const std::string& name : path) {
    auto existing = writer.FindFolder(handle, name);
    handle = existing ? *existing : writer.AddFolder(handle, name);
  }
  return handle;
}

// The seed's folders and messages are copied first, then the manifest's. Manifest folders are
// looked up by name under their parent, so they merge with seed folders of the same name.
void WriteFromManifest(const Options& options, const fs::path& output, TemporaryOutput& temporary) {
  if (!options.count("--seed")) throw UsageError("--manifest needs --seed");
  fs::path manifestPath = options.at("--manifest");
  fs::path seedPath = options.at("--seed");
  // The output is refused when it names an input, because Commit's rename would replace that
  // input.
  if (SameFile(output, seedPath)) throw PstWriteError("the output must not be the seed mailbox");
  if (SameFile(output, manifestPath)) throw PstWriteError("the output must not be the manifest");
  if (!fs::is_regular_file(seedPath)) throw PstWriteError("seed mailbox not found: " + seedPath.string());
  MailboxWriter writer(temporary.path(), "Personal Folders", StoreKeyFromSeed(0));
  ReadSeedMailbox(
      seedPath, [&](const std::vector<std::string>& path) { FolderAtPath(writer, path); },
      [&](const std::vector<std::string>& path, const MailMessage& message) {
        writer.AddMessage(FolderAtPath(writer, path), message);
      });
  ManifestVisitor visitor;
  visitor.onFolder = [&writer](size_t parent, const std::string& name) {
    auto existing = writer.FindFolder(parent, name);
    return existing ? *existing : writer.AddFolder(parent, name);
  };
  visitor.onMessage = [&writer](size_t folder, MailMessage& message) {
    // Attachment files named by the manifest are loaded just before each message is added.
    LoadAttachmentFiles(message);
    writer.AddMessage(folder, message);
  };
  StreamManifest(manifestPath, writer.TopOfFolders(), visitor);
  writer.Finish();
}

// RunPstWriter has already ensured that exactly one mode flag is present. Commit is reached only
// when the mode returns without throwing, so Finish always precedes the rename.
int Run(const Options& options, TemporaryOutput& temporary) {
  if (options.count("--manifest")) {
    WriteFromManifest(options, options.at("--out"), temporary);
  } else if (options.count("--empty")) {
    MailboxWriter writer(temporary.path(), "Personal Folders", StoreKeyFromSeed(0));
    writer.Finish();
  } else if (options.count("--generate")) {
    GeneratorRecipe recipe;
    recipe.messageCount = Number(options, "--messages", recipe.messageCount);
    recipe.seed = Number(options, "--random-seed", recipe.seed);
    recipe.folderCount = static_cast<uint32_t>(Number(options, "--folders", recipe.folderCount));
    recipe.attachmentBytes = Number(options, "--attachment-bytes", recipe.attachmentBytes);
    recipe.maxAttachments = static_cast<uint32_t>(Number(options, "--max-attachments", recipe.maxAttachments));
    WriteGeneratedMailbox(temporary.path(), recipe);
  } else {
    throw UsageError("nothing to do");
  }
  temporary.Commit();
  return kExitSuccess;
}

}  // namespace

fs::path TemporaryOutputName(const fs::path& output) {
  // The temporary sits in the output's own directory, so Commit's rename stays within one file
  // system.
  return output.parent_path() / platform::AsideName(output.filename().string(), 0);
}

int RunPstWriter(const std::vector<std::string>& arguments, std::ostream& errors) {
  fs::path output;
  try {
    Options options = ParseOptions(arguments);
    if (!options.count("--out") || options.at("--out").empty()) throw UsageError("--out is required");
    int modes = static_cast<int>(options.count("--manifest") + options.count("--empty") + options.count("--generate"));
    if (modes != 1) throw UsageError("give exactly one of --manifest, --empty and --generate");
    output = options.at("--out");
    // A folder as output is refused before any temporary file is made.
    if (fs::is_directory(output)) throw PstWriteError("the output is a folder: " + output.string());
    TemporaryOutput temporary(output);
    return Run(options, temporary);
  } catch (const UsageError& error) {
    // UsageError is handled ahead of the std::exception handler, which would also match it.
    errors << "pst_writer: " << error.what() << "; " << kUsage << "\n";
    return kExitUsage;
  } catch (const PstWriteError& error) {
    // The output's disk refused a write: named by the output, not by its temporary or work files.
    if (error.systemError() != 0 && !error.transient()) {
      errors << "pst_writer: cannot write " << output.string() << ": " << std::strerror(error.systemError()) << "\n";
    } else {
      errors << "pst_writer: " << error.what() << "\n";
    }
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    // This handler sits ahead of the std::exception one, which would also catch bad_alloc.
    errors << "pst_writer: out of memory\n";
    return kExitFailure;
  } catch (const std::exception& error) {
    errors << "pst_writer: " << error.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace pstwriter
