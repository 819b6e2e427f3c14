/*
 * Builds one output file from a list of messages by writing each message as a section of a chunked
 * HTML page in a private job folder. ConvertEmlBatchCombined makes the folder and its assets
 * subfolder, then feeds each message through AppendSection into CombinedPages, which writes the
 * buffered HTML to part files as it grows. For a non-PDF format there is only ever one chunk, and
 * it is handed to ConvertHtmlToOutput. For PDF, RenderPdf renders each chunk with ChunkRenderer,
 * then copies a lone part or merges several parts into the output. Progress is reported first per
 * message and then per chunk, on one running scale.
 */
#include "emlconv/combined_batch.h"

#include <cstdio>
#include <system_error>

#include "emlconv/chunk_render.h"
#include "emlconv/combined_pages.h"
#include "emlconv/converter_fault_text.h"
#include "emlconv/eml_loading.h"
#include "emlconv/html_output.h"
#include "emlconv/job_folder.h"
#include "emlconv/tolerant_page.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/html_text.h"
#include "mail/helpers/pdf_joiner.h"
#include "mail/helpers/temp_sibling.h"
#include "mail/log/eml_log.h"
#include "platform/output_folder.h"

namespace quillfen {
namespace {

// Upper size of the loss note left in lastError after a partial PDF; longer notes are cut to this
// many bytes.
constexpr std::size_t kLossNoteBytes = 511;

// Does nothing without a callback; progressUser is passed back with each call.
void Report(const EmlConvertOptions& options, int done, int total) {
  if (options.progress != nullptr) options.progress(options.progressUser, done, total);
}

// One message's section; returns the bytes of the assets it saved.
std::uint64_t AppendSection(const std::filesystem::path& eml, std::size_t index, const std::filesystem::path& jobFolder,
                            const EmlConvertOptions& options, CombinedPages& pages) {
  // Every branch below appends the closing tag, so each message adds exactly one balanced section.
  pages.Append("<section class=\"eml-letter\">");
  MimeMessage message;
  std::string error;
  std::string fragment;
  std::uint64_t assetBytes = 0;
  if (LoadEml(eml, message, error)) {
    // The prefix comes from the message's position in the whole list, empty entries included, so
    // no two sections get the same one: index 12 gives "m12_".
    const std::string prefix = "m" + std::to_string(index) + "_";
    if (RenderLetterHtml(message, jobFolder, fragment, error, MakeRenderOptions(options, prefix), &assetBytes)) {
      pages.Append(fragment + "</section>");
    } else {
      // A failed render counts no asset bytes toward the chunk, whatever the renderer stored
      // before failing.
      assetBytes = 0;
      pages.Append("<p class=\"eml-error\">Could not render: " + HtmlEscape(eml.string()) + " - " + HtmlEscape(error) +
                   "</p></section>");
    }
  } else if (TolerantLetterFromFile(eml, fragment)) {
    pages.Append(fragment + "</section>");
  } else {
    pages.Append("<p class=\"eml-error\">Could not parse: " + HtmlEscape(eml.string()) + " - " + HtmlEscape(error) +
                 "</p></section>");
  }
  return assetBytes;
}


// Returns true also on a partial result. In that case lastError holds the loss note rather than
// staying empty, so callers must check the return value, not the text.
bool RenderPdf(const std::vector<ChunkPage>& chunks, const std::filesystem::path& jobFolder,
               const std::filesystem::path& output, const EmlConvertOptions& options, const std::filesystem::path& tool,
               int messageCount, std::string& lastError) {
  // Without a converter nothing is rendered, and the error names the output.
  if (tool.empty()) {
    lastError = NoConverterError(output);
    return false;
  }
  // Failed chunks do not stop the loop; the renderer keeps the parts that succeeded and counts the
  // losses.
  ChunkRenderer renderer(tool, jobFolder, output, ChunkFailureHooks::FromEnvironment());
  const auto total = static_cast<std::uint32_t>(chunks.size());
  for (std::uint32_t j = 1; j <= total; ++j) {
    const ChunkPage& chunk = chunks[j - 1];
    renderer.RenderChunk({chunk.path, chunk.bytes, static_cast<int>(chunk.messages)}, j, total);
    // Chunk progress continues after the message count: 10 messages in 3 chunks report 11/13,
    // 12/13 and 13/13.
    Report(options, messageCount + static_cast<int>(j), messageCount + static_cast<int>(total));
  }
  const std::vector<std::filesystem::path>& parts = renderer.parts();
  const ChunkLossStats& losses = renderer.losses();
  // When every chunk is lost, the renderer's first error is used, or a generic text when it
  // recorded none.
  if (parts.empty()) {
    EmlLogPrintf("quillfen: merged render FAILED, all %u chunk(s) lost", total);
    lastError = losses.firstError.empty() ? "Merged PDF render produced nothing." : losses.firstError;
    return false;
  }
  std::uint32_t elapsed = 0;
  // A single part needs no merge and is copied to the output as is; elapsed then stays 0 in the
  // log.
  if (parts.size() == 1) {
    EmlLogPrintf("quillfen: single part, no merge needed");
    if (const std::error_code copied = CopyFileAside(parts.front(), output)) {
      lastError = CannotWriteText(output, copied);
      EmlLogPrintf("quillfen: single part copy FAILED: %s", lastError.c_str());
      return false;
    }
  } else {
    EmlLogPrintf("quillfen: merge start: %zu part(s)", parts.size());
    if (!MergePdfParts(parts, output, elapsed, lastError)) {
      EmlLogPrintf("quillfen: merge FAILED in %lu ms: %s", static_cast<unsigned long>(elapsed), lastError.c_str());
      return false;
    }
  }
  // Lost blocks still leave a usable PDF, so this path returns true with the note in lastError.
  if (losses.blocksLost > 0) {
    EmlLogPrintf("quillfen: merged render PARTIAL: %zu part(s) of %u chunk(s) joined, %u block(s) / %d message(s) "
                 "lost, first error: %s",
                 parts.size(), total, losses.blocksLost, losses.messagesLost, losses.firstError.c_str());
    lastError = std::to_string(losses.messagesLost) +
                " message(s) could not be rendered and are missing from the combined PDF: " + losses.firstError;
    // For example, a note of 700 bytes keeps its first 511.
    if (lastError.size() > kLossNoteBytes) lastError.resize(kLossNoteBytes);
  } else {
    EmlLogPrintf("quillfen: merged render ok: %zu part(s) of %u chunk(s) joined in %lu ms", parts.size(), total,
                 static_cast<unsigned long>(elapsed));
  }
  return true;
}

}  // namespace

// Empty paths are skipped, but they still count in the progress total and the logged message
// count.
bool ConvertEmlBatchCombined(const std::vector<std::filesystem::path>& emlPaths, const std::filesystem::path& output,
                             const EmlConvertOptions& options, const std::filesystem::path& tool,
                             std::string& lastError) {
  platform::FolderFault fault;
  const std::filesystem::path jobFolder = MakeJobFolder(fault);
  // The assets subfolder is only attempted when the job folder itself was made.
  if (!fault) fault = platform::MakeFolder(jobFolder / "assets");
  // The guard takes the folder before the fault check, so a job folder made before the assets step
  // failed is still in its hands.
  JobFolderGuard guard(jobFolder);
  if (fault) {
    lastError = platform::FolderFaultText(fault);
    return false;
  }
  const bool pdf = options.format == static_cast<std::uint32_t>(EmlOutputFormat::Pdf);
  const int count = static_cast<int>(emlPaths.size());
  CombinedPages pages(jobFolder, options.pageBreakPerLetter);
  // The first call has no earlier chunk to write, so it always returns true.
  bool written = pages.StartNewChunk();
  // The loop stops at the first failed write; the remaining messages are not added.
  for (int i = 0; i < count && written; ++i) {
    if (emlPaths[i].empty()) continue;
    // Only PDF output splits into chunks. Other formats keep every section in the first chunk,
    // because ChunkIsFull is never asked.
    if (pdf && pages.ChunkIsFull()) written = pages.StartNewChunk();
    // AppendSection writes the section into the buffer first; AddLetter then counts it with the
    // asset bytes it returned.
    pages.AddLetter(AppendSection(emlPaths[i], static_cast<std::size_t>(i), jobFolder, options, pages));
    written = written && pages.FlushWhenLarge();
    // Reports i, not i+1: after the first message the callback sees 0 of count.
    Report(options, i, count);
  }
  RemoveStaleSiblings(output);
  // Finish is skipped after an earlier write failure, and failure() then holds that earlier
  // failure's text.
  if (!written || !pages.Finish()) {
    lastError = "Cannot write combined HTML chunk. " + pages.failure();
    return false;
  }
  EmlLogPrintf("quillfen: merged %d message(s) -> %zu html chunk(s), %llu bytes", count, pages.chunks().size(),
               static_cast<unsigned long long>(pages.totalBytes()));
  if (!pdf) {
    // Only the first chunk exists on this path, and it holds every section.
    return ConvertHtmlToOutput(pages.chunks().front().path, output, options, tool, lastError);
  }
  if (RenderPdf(pages.chunks(), jobFolder, output, options, tool, count, lastError)) return true;
  NoteKeptTarget(output, lastError);
  EmlLogPrintf("quillfen: merged render FAILED: %s", lastError.c_str());
  return false;
}

}  // namespace quillfen
