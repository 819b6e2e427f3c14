// Runs the HTML-to-PDF converter (wkhtmltopdf) on local HTML files and judges its output.
//
// Each run gets an argument vector, QT_QPA_PLATFORM=offscreen and a time-out. Mail is
// untrusted, so JavaScript is off, local files are readable only inside the folder of the
// input (--allow), and every network load goes to a proxy that refuses it. The converter
// reads a copy of the page without remote references (remote_references.h): a remote web font
// would still be pending when it prints, and its text drawn as nothing. A layout wider
// than the page is fitted to it (wide_layouts.h), text that its styles keep on one line may
// wrap (wrapping_styles.h) and long words get break opportunities (word_breaks.h), so that
// the page never cuts them. The PDF is written
// under a work name beside the target and renamed over it only when qpdf finds it whole
// (pdf_check.h), so a short or stale file never counts as success and a failed run leaves an
// earlier file at the target as it was. The converter takes one input document per
// page: several inputs are converted one by one and joined (pdf_joiner.h).
//
// Given a PageRunner (page_runner.h), the pages go to that worker's long-lived converter
// instead of a converter run each, with the same options; a page that converter did not
// finish and that left no whole PDF is tried once more in a fresh converter, and then fails
// as a run of its own would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/process_runner.h"

class PageRunner;

// What of the converter itself kept a PDF from being made; the error texts of these name the
// program, which a road may keep for its log and put in the user's terms.
enum class ConverterFault {
  kNone,            // made, or failed for another reason (a write, the input, the joining)
  kNotFound,        // "wkhtmltopdf.exe not found."
  kCommandTooLong,  // "wkhtmltopdf command line too long (too many chunks)."
  kNotStarted,      // "CreateProcess failed for wkhtmltopdf."
  kTimedOut,        // "wkhtmltopdf timed out after ..."
  kExited,          // "wkhtmltopdf exited with code N. ..."
  kWroteNothing,    // "PDF output was not created. wkhtmltopdf wrote nothing to <output>."
  kIncomplete,      // "wkhtmltopdf wrote an incomplete PDF for <output>: <reason>."
};

// What the converter's runs left; every field is reset by each call.
struct ProcessRunResult {
  std::uint32_t exitCode = 0;  // of the last run; 1 when killed at the deadline; 0 when a
                               // usable PDF was accepted despite another code
  bool timedOut = false;
  std::string stderrText;          // the first 4096 bytes of the last run's standard error
  std::uint64_t stderrBytes = 0;   // all bytes the last run wrote to standard error
  std::uint32_t elapsedMilliseconds = 0;  // all runs together
  // Why the PDF could not be put at the target, when the disk told: a file system that is
  // full, or a failed write or rename.
  std::error_code writeError;
  // When the text layer of a page with CJK text could not be rewritten (pdf_radical_text.h):
  // what kept it, the PDF then being the converter's with radicals in its text layer.
  std::string textLayerNote;
  ConverterFault fault = ConverterFault::kNone;  // of a failed call
};

// The longest command the inputs and output may make, counted as one quoted command line.
constexpr std::size_t kMaxCommandLineChars = 30000;

// The converter's options for one run that reads input and writes target: locked down as
// above, with local files readable only in input's folder (the working folder when it has none).
std::vector<std::string> ConverterArguments(const std::filesystem::path& input, const std::filesystem::path& target);

// How a PageRunner starts the converter: the options above that are not the page's, read
// from standard input a page a line.
platform::ProcessRequest LongLivedConverter(const std::filesystem::path& tool);

// Converts the inputs, in order, into one PDF at output. The time-out (seconds, 0 for none)
// covers all runs. A PDF counts only when it is whole, whatever the exit code. Errors:
// "wkhtmltopdf.exe not found.", "No HTML input for wkhtmltopdf.", "HTML input not found.",
// "Cannot write the page for wkhtmltopdf. Cannot write <file>: <reason>." (a page with remote
// references whose copy cannot be written beside it),
// "wkhtmltopdf command line too long (too many chunks).", "CreateProcess failed for
// wkhtmltopdf.", "wkhtmltopdf timed out after N s on M document(s).", "PDF output was not
// created." (then "Cannot write <output>: <reason>." when no work file could be made beside
// it, or "wkhtmltopdf wrote nothing to <output>."), "wkhtmltopdf exited with code N." (with the standard error after " Stderr: " and
// " (+N bytes suppressed)"), "wkhtmltopdf wrote an incomplete PDF for <output>: <reason>.",
// "Cannot write <output>: <reason>." (with writeError), and those of MergePdfParts; when an
// earlier file is at the output, " The existing file <output> was not replaced." follows.
// Relative paths are taken from the calling process's working folder.
bool RunWkhtmltopdfMulti(const std::filesystem::path& tool, const std::vector<std::filesystem::path>& inputs,
                         const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                         std::string& error, PageRunner* pages = nullptr);

// RunWkhtmltopdfMulti with one input.
bool RunWkhtmltopdf(const std::filesystem::path& tool, const std::filesystem::path& input,
                    const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                    std::string& error, PageRunner* pages = nullptr);

// RunWkhtmltopdf that leaves the whole PDF under its work name beside the output, in `staged`,
// for the caller to rename over the output or remove; the output is not touched (its text
// layer note names the output all the same). Empty on failure.
bool RunWkhtmltopdfStaged(const std::filesystem::path& tool, const std::filesystem::path& input,
                          const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                          std::string& error, std::filesystem::path& staged, PageRunner* pages = nullptr);

// The text layer note of a run that wrote the PDF to `written`, a work file, with the PDF it
// names put back to `output`, the file that the PDF becomes.
std::string TextLayerNoteFor(const std::string& note, const std::filesystem::path& written,
                             const std::filesystem::path& output);
