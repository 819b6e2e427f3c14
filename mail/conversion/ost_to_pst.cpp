#include "mail/conversion/ost_to_pst.h"

#include <unistd.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <system_error>

#include "mail/archive/mailbox_file_check.h"
#include "mail/collection/mail_tree.h"
#include "mail/conversion/pst_writer_bridge.h"
#include "mail/conversion/pst_writer_lookup.h"
#include "mail/helpers/folder_helpers.h"
#include "mail/helpers/work_folder.h"
#include "mail/log/engine_error.h"
#include "mail/log/pst_log.h"
#include "mail/ndb/folder_tree.h"
#include "mail/ndb/ndb_file.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/libpff_loader.h"
#include "mail/pff/mailbox_file.h"
#include "platform/aside_file.h"
#include "platform/output_folder.h"

namespace fs = std::filesystem;

namespace brantic {
namespace {

constexpr const char* kFaultedText =
    "The PST library faulted on damaged data in this file; the conversion stopped.";

// Beside the output, so that putting it in place is one rename. Leftovers of runs that were
// killed are removed first.
fs::path PartialOutputPath(const fs::path& output) {
  const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
  platform::RemoveStaleAsideFiles(folder);
  return folder / platform::AsideName(output.filename().string());
}

// The error of the rename, or of the copy where the rename cannot be made.
std::error_code MoveReplacing(const fs::path& from, const fs::path& to) {
  std::error_code status;
  fs::rename(from, to, status);
  if (!status) return status;
  status.clear();  // another file system: copy, then drop the source
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, status);
  if (status) return status;
  fs::remove(from, status);
  return {};
}

// "Cannot write the work file <path>: <reason>.", without the reason when error is 0.
std::string CannotWriteWorkFile(const fs::path& path, int error) {
  const std::string reason = error != 0 ? ": " + std::generic_category().message(error) : "";
  return "Cannot write the work file " + path.string() + reason + ".";
}

// The writer's text with the hidden file it wrote named as the output the user chose.
std::string NamingTheOutput(std::string text, const fs::path& partial, const fs::path& output) {
  const std::string hidden = partial.string();
  for (std::size_t at = text.find(hidden); at != std::string::npos; at = text.find(hidden, at + 1)) {
    text.replace(at, hidden.size(), output.string());
  }
  return text;
}

constexpr const char* kNoRootText = "No root folder in source.";

bool SignatureRejects(GuardedPffCalls& calls, const fs::path& source) {
  int result = -1;
  const char* const path = source.c_str();
  return calls.Invoke(result, GetLibpffApi().libpff_check_file_signature_wide, path) && result == 0;
}

void DumpManifestCopy(const fs::path& manifest) {
  const char* target = std::getenv("KV_PST_DUMP_MANIFEST");
  if (target == nullptr || target[0] == '\0') return;
  std::error_code ignored;
  fs::copy_file(manifest, target, fs::copy_options::overwrite_existing, ignored);
}

struct Conversion {
  GuardedPffCalls& calls;
  const fs::path& source;
  MailboxFile& mailbox;
  const ndb::NdbFile* nodeDatabase = nullptr;
  // The node database's folder tree; without it the walk follows the library's, from `start`.
  const std::vector<ndb::FolderSummary>* tree = nullptr;
  LibpffItem* start = nullptr;
  fs::path workFolder;
  fs::path partial;
  fs::path seed;
  fs::path writer;
  std::int32_t maximum = 0;
  bool includeImages = true;
  const MessageSkipFilter* skipFilter = nullptr;
  LeftOutItems leftOut{};
};

// Writes the whole manifest in one walk and runs the writer once; the partial output holds
// every converted message when it returns true.
bool RunConversion(Conversion& run, std::int32_t& converted, std::string& error) {
  const fs::path manifest = run.workFolder / "manifest.json";
  std::ofstream out(manifest, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = CannotWriteWorkFile(manifest, errno);
    return false;
  }
  ManifestFiles files(run.workFolder / "att", run.includeImages);
  // Over the node database's tree the library's file is opened only when a message needs it.
  bool libraryTried = run.tree == nullptr;
  const auto libraryFile = [&run, &libraryTried]() -> LibpffFile* {
    if (!libraryTried) {
      libraryTried = true;
      run.mailbox.Open(run.source);
    }
    return run.mailbox.file() != nullptr && run.mailbox.root() != nullptr ? run.mailbox.file() : nullptr;
  };
  std::error_code sizeError;
  const std::uint64_t fileSize = fs::file_size(run.source, sizeError);
  ManifestPass pass{run.calls, libraryFile, run.nodeDatabase, sizeError ? 0 : fileSize,
                    files,     run.maximum, run.skipFilter,   out};
  if (run.tree != nullptr) {
    WriteManifestFromNodeDatabase(pass, *run.tree);
  } else {
    WriteManifest(pass, run.start);
  }
  // A write that failed during the walk gave its reason then.
  const bool walkWrote = static_cast<bool>(out);
  errno = 0;
  out.close();
  if (!out) {
    error = CannotWriteWorkFile(manifest, walkWrote ? errno : pass.outError);
    return false;
  }
  if (!files.FinishData()) {
    error = CannotWriteWorkFile(files.DataFile(), files.DataError());
    return false;
  }
  if (run.calls.damaged()) {
    error = kFaultedText;
    return false;
  }
  char line[96];
  std::snprintf(line, sizeof line, "images=%d msgs=%d library=%d", run.includeImages ? 1 : 0, pass.written,
                pass.libraryMessages);
  PstLog("ost_manifest", line);
  run.leftOut = pass.leftOut;
  PstLog("ost_left_out", ("not e-mail, not converted: " + pass.leftOut.Describe()).c_str());
  PstLog("ost_left_out", ("of the e-mail converted, not carried: " + pass.leftOut.DescribeParts()).c_str());
  PstLog("ost_left_out", ("damaged, not converted: " + pass.leftOut.DescribeDamaged()).c_str());
  DumpManifestCopy(manifest);
  if (pass.written == 0) return true;
  std::string printed;
  if (!PstWriterBridge(PstWriterRequest{manifest, run.seed, run.partial, run.writer}, printed, error)) {
    if (error.empty()) error = "pst_writer failed.";
    return false;
  }
  converted = pass.written;
  return true;
}

// The node database of the source; null when the reader refuses the file, with `finalError`
// set when a root of the file's B-trees cannot be read, which leaves the library nothing to
// find either.
std::unique_ptr<ndb::NdbFile> OpenNodeDatabase(const fs::path& source, std::string& finalError) {
  std::string refusal;
  bool rootDamaged = false;
  std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(source, refusal, &rootDamaged);
  if (file) return file;
  if (rootDamaged) {
    finalError = "Cannot read the source: " + refusal + ".";
  } else {
    PstLog("ost_reader", ("the library reads every message: " + refusal).c_str());
  }
  return nullptr;
}

// The node database's folder tree; nullopt when a name is left to the library (an unknown code
// page) or the tree is damaged.
std::optional<std::vector<ndb::FolderSummary>> ListFolders(const ndb::NdbFile& file) {
  try {
    return ndb::ListFolderTree(file);
  } catch (const ndb::FormatError& error) {
    PstLog("ost_reader", (std::string("the library walks the folders: ") + error.what()).c_str());
  } catch (const ndb::UnsupportedValue& error) {
    PstLog("ost_reader", (std::string("the library walks the folders: ") + error.what()).c_str());
  }
  return std::nullopt;
}

// Opens the library's file; the failure's text otherwise.
std::optional<std::string> OpenMailbox(GuardedPffCalls& calls, MailboxFile& mailbox, const fs::path& source) {
  std::string libraryText;
  switch (mailbox.Open(source, &libraryText)) {
    case MailboxFile::OpenResult::kOpened:
      return std::nullopt;
    case MailboxFile::OpenResult::kInitializeFailed:
      return calls.damaged() ? kFaultedText : "The PST library could not start on the source.";
    case MailboxFile::OpenResult::kOpenFailed:
      if (calls.damaged()) return kFaultedText;
      return !libraryText.empty() ? libraryText : "Cannot open source (unsupported/encrypted/corrupt).";
    case MailboxFile::OpenResult::kNoRoot:
      return calls.damaged() ? kFaultedText : kNoRootText;
  }
  return std::nullopt;
}

bool Fail(std::string text) {
  SetLastEngineError(std::move(text));
  return false;
}

// A source that cannot be opened: one shorter than its header names fails for that.
bool FailOpening(const fs::path& source, std::string text) {
  if (const std::optional<std::string> cut = CutShortFileCause(source)) text = "Cannot read the source: " + *cut + ".";
  return Fail(std::move(text));
}

}  // namespace

bool IsSameFile(const fs::path& a, const fs::path& b) {
  std::error_code status;
  if (fs::equivalent(a, b, status) && !status) return true;
  std::error_code aStatus;
  std::error_code bStatus;
  const fs::path resolvedA = fs::weakly_canonical(fs::absolute(a), aStatus);
  const fs::path resolvedB = fs::weakly_canonical(fs::absolute(b), bStatus);
  return !aStatus && !bStatus && resolvedA == resolvedB;
}

bool ConvertOstToPst(const fs::path& source, const fs::path& output, const fs::path& writer, const fs::path& seed,
                     std::int32_t maximumMessages, bool includeImages, const MessageSkipFilter* skipFilter,
                     LeftOutItems* leftOut) {
  SetLastEngineError({});
  if (source.empty() || output.empty()) return Fail("The source or output path is empty.");
  if (IsSameFile(source, output)) return Fail("The output file is the source file.");
  if (const std::string notAFolder = platform::NotAFolderText(output.parent_path()); !notAFolder.empty()) {
    return Fail(notAFolder);
  }
  fs::path libraryPath;
  std::string loadError;
  if (!LoadLibpff(libraryPath, loadError)) {
    return Fail(loadError.empty() ? "The PST library is not available." : loadError);
  }
  GuardedPffCalls calls("ost_to_pst");
  if (SignatureRejects(calls, source)) return Fail("Not a valid OST/PST file (bad signature).");
  std::string databaseError;
  const std::unique_ptr<ndb::NdbFile> nodeDatabase = OpenNodeDatabase(source, databaseError);
  if (!databaseError.empty()) return FailOpening(source, std::move(databaseError));
  const std::optional<std::vector<ndb::FolderSummary>> tree =
      nodeDatabase ? ListFolders(*nodeDatabase) : std::nullopt;
  if (const platform::FolderFault fault = platform::MakeFolder(output.has_parent_path() ? output.parent_path() : ".")) {
    return Fail(platform::FolderFaultText(fault));
  }
  platform::FolderFault workFault;
  const fs::path workFolder = MakeWorkFolder("tarnwell", workFault);
  if (!workFault) workFault = platform::MakeFolder(workFolder / "att");
  if (workFault) return Fail(platform::FolderFaultText(workFault));
  MailboxFile mailbox(calls);
  LibpffItem* chosen = nullptr;
  LibpffItem* start = nullptr;
  if (!tree) {
    // The library finds no root folder the node database does not have.
    if (nodeDatabase && !nodeDatabase->FindNode(ndb::kRootFolderNid)) return FailOpening(source, kNoRootText);
    if (std::optional<std::string> failure = OpenMailbox(calls, mailbox, source)) {
      return FailOpening(source, std::move(*failure));
    }
    start = FindMailRoot(calls, mailbox.root(), &chosen);
  }
  Conversion run{calls,
                 source,
                 mailbox,
                 nodeDatabase.get(),
                 tree ? &*tree : nullptr,
                 start,
                 workFolder,
                 PartialOutputPath(output),
                 seed.empty() ? FindSeedPst() : seed,
                 writer.empty() ? FindPstWriter() : writer,
                 maximumMessages,
                 includeImages,
                 skipFilter};

  std::string error;
  std::int32_t converted = 0;
  bool ok = CheckPstWriterFiles(run.writer, run.seed, error);
  if (!ok) {
    PstLogW(L"pst_writer_missing", DescribeWriterCandidates().c_str());
  } else {
    ok = RunConversion(run, converted, error);
  }
  if (leftOut != nullptr) *leftOut = run.leftOut;
  calls.FreeItem(chosen);
  mailbox.Close();
  DeleteDirectoryTree(run.workFolder);

  std::error_code ignored;
  if (ok && converted == 0) {
    ok = false;
    error = "The source has no mail messages to convert.";
  }
  if (const std::error_code moved = ok ? MoveReplacing(run.partial, output) : std::error_code()) {
    ok = false;
    error = "Cannot write " + output.string() + ": " + moved.message() + ".";
  }
  if (!ok) {
    fs::remove(run.partial, ignored);
    return Fail(NamingTheOutput(error, run.partial, output));
  }
  return true;
}

}  // namespace brantic
