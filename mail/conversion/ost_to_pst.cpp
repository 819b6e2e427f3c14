#include "mail/conversion/ost_to_pst.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "mail/collection/mail_tree.h"
#include "mail/conversion/pst_writer_bridge.h"
#include "mail/conversion/pst_writer_lookup.h"
#include "mail/helpers/folder_helpers.h"
#include "mail/helpers/work_folder.h"
#include "mail/log/engine_error.h"
#include "mail/log/pst_log.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/libpff_loader.h"
#include "mail/pff/mailbox_file.h"
#include "platform/aside_file.h"

namespace fs = std::filesystem;

namespace brantic {
namespace {

constexpr std::int32_t kChunkMessages = 2000;
constexpr const char* kFaultedText =
    "ConvertOstToPst: the PST library faulted on damaged data in this file; the conversion stopped.";

// Beside the output, so that putting it in place is one rename. Leftovers of runs that were
// killed are removed first.
fs::path PartialOutputPath(const fs::path& output) {
  const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
  platform::RemoveStaleAsideFiles(folder);
  return folder / platform::AsideName(output.filename().string());
}

bool MoveReplacing(const fs::path& from, const fs::path& to) {
  std::error_code status;
  fs::rename(from, to, status);
  if (!status) return true;
  status.clear();  // another file system: copy, then drop the source
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, status);
  if (status) return false;
  fs::remove(from, status);
  return true;
}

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
  MailboxFile& mailbox;
  LibpffItem* start = nullptr;
  fs::path workFolder;
  fs::path partial;
  fs::path seed;
  fs::path writer;
  std::int32_t maximum = 0;
  bool includeImages = true;
  const MessageSkipFilter* skipFilter = nullptr;
};

// Runs every chunk; the partial output holds all converted messages when it returns true.
bool RunChunks(Conversion& run, std::int32_t& converted, std::string& error) {
  const fs::path attachmentFolder = run.workFolder / "att";
  const fs::path manifest = run.workFolder / "manifest.json";
  std::int32_t chunkStart = 0;
  for (int chunk = 0;; ++chunk) {
    std::int32_t chunkEnd = chunkStart + kChunkMessages;
    if (run.maximum >= 1 && run.maximum < chunkEnd) chunkEnd = run.maximum;
    DeleteDirectoryTree(attachmentFolder);
    EnsureDirectory(attachmentFolder);
    std::ofstream out(manifest, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "ConvertOstToPst: cannot create manifest.json";
      return false;
    }
    ManifestPass pass{run.calls, run.mailbox.size(), attachmentFolder, run.includeImages, run.maximum,
                      chunkStart, chunkEnd, run.skipFilter, out};
    WriteManifest(pass, run.start);
    out.close();
    if (!out) {
      error = "ConvertOstToPst: cannot write manifest.json";
      return false;
    }
    if (run.calls.damaged()) {
      error = kFaultedText;
      return false;
    }
    if (chunk == 0) {
      char line[96];
      std::snprintf(line, sizeof line, "images=%d msgs=%d chunk=%d", run.includeImages ? 1 : 0, pass.numbered,
                    kChunkMessages);
      PstLog("ost_manifest", line);
      DumpManifestCopy(manifest);
    }
    if (pass.written > 0) {
      std::string printed;
      const fs::path chunkOutput = run.workFolder / "chunk_out.pst";
      const PstWriterRequest request = chunk == 0 ? PstWriterRequest{manifest, run.seed, run.partial, run.writer}
                                                  : PstWriterRequest{manifest, run.partial, chunkOutput, run.writer};
      if (!PstWriterBridge(request, printed, error)) {
        if (error.empty()) error = "ConvertOstToPst: pst_writer failed";
        return false;
      }
      if (chunk > 0 && !MoveReplacing(chunkOutput, run.partial)) {
        error = "ConvertOstToPst: cannot finalize output chunk";
        return false;
      }
      converted += pass.written;
    }
    if (chunkEnd >= pass.numbered || (run.maximum >= 1 && chunkEnd >= run.maximum)) return true;
    chunkStart = chunkEnd;
  }
}

bool Fail(std::string text) {
  SetLastEngineError(std::move(text));
  return false;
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
                     std::int32_t maximumMessages, bool includeImages, const MessageSkipFilter* skipFilter) {
  SetLastEngineError({});
  if (source.empty() || output.empty()) return Fail("ConvertOstToPst: null path argument");
  if (IsSameFile(source, output)) return Fail("ConvertOstToPst: the output file is the source file.");
  fs::path libraryPath;
  std::string loadError;
  if (!LoadLibpff(libraryPath, loadError)) {
    return Fail(loadError.empty() ? "ConvertOstToPst: libpff.dll not available" : loadError);
  }
  GuardedPffCalls calls("ost_to_pst");
  if (SignatureRejects(calls, source)) return Fail("ConvertOstToPst: not a valid OST/PST file (bad signature).");
  MailboxFile mailbox(calls);
  std::string libraryText;
  switch (mailbox.Open(source, &libraryText)) {
    case MailboxFile::OpenResult::kOpened:
      break;
    case MailboxFile::OpenResult::kInitializeFailed:
      return Fail(calls.damaged() ? kFaultedText : "ConvertOstToPst: libpff_file_initialize failed.");
    case MailboxFile::OpenResult::kOpenFailed:
      if (calls.damaged()) return Fail(kFaultedText);
      return Fail(!libraryText.empty() ? libraryText
                                       : "ConvertOstToPst: cannot open source (unsupported/encrypted/corrupt).");
    case MailboxFile::OpenResult::kNoRoot:
      return Fail(calls.damaged() ? kFaultedText : "ConvertOstToPst: no root folder in source.");
  }

  LibpffItem* chosen = nullptr;
  LibpffItem* const start = FindMailRoot(calls, mailbox.root(), &chosen);
  Conversion run{calls,
                 mailbox,
                 start,
                 GetWorkTempFolder() / "tarnwell",
                 PartialOutputPath(output),
                 seed.empty() ? FindSeedPst() : seed,
                 writer.empty() ? FindPstWriter() : writer,
                 maximumMessages,
                 includeImages,
                 skipFilter};
  EnsureDirectory(run.workFolder / "att");

  std::string error;
  std::int32_t converted = 0;
  bool ok = CheckPstWriterFiles(run.writer, run.seed, error);
  if (!ok) {
    PstLogW(L"pst_writer_missing", DescribeWriterCandidates().c_str());
  } else {
    ok = RunChunks(run, converted, error);
  }
  calls.FreeItem(chosen);
  mailbox.Close();
  DeleteDirectoryTree(run.workFolder);

  std::error_code ignored;
  if (ok && converted == 0) {
    ok = false;
    error = "ConvertOstToPst: source has no mail messages to convert.";
  }
  if (ok && !MoveReplacing(run.partial, output)) {
    ok = false;
    error = "ConvertOstToPst: cannot finalize output chunk";
  }
  if (!ok) {
    fs::remove(run.partial, ignored);
    return Fail(error);
  }
  return true;
}

}  // namespace brantic
