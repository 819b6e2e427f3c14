/*
 * Turns the PDF converter's outcomes into user-facing error texts, all in the form "Cannot make
 * the PDF <output>: <reason>.". NoConverterError serves callers that found no converter before
 * running it, and logs the miss. ConverterFaultText maps each ConverterFault of a run result to
 * its reason.
 */
#include "emlconv/converter_fault_text.h"

#include "mail/log/eml_log.h"

namespace quillfen {
namespace {

// Shared by NoConverterError and the kNotFound case, so both give the same text.
constexpr const char* kConverterNotFound = "the PDF converter was not found";

std::string CannotMake(const std::filesystem::path& output, const std::string& why) {
  return "Cannot make the PDF " + output.string() + ": " + why + ".";
}

}  // namespace

std::string NoConverterError(const std::filesystem::path& output) {
  EmlLogPrintf("quillfen: no wkhtmltopdf found for %s", output.c_str());
  return CannotMake(output, kConverterNotFound);
}

std::string ConverterFaultText(const ProcessRunResult& result, const std::filesystem::path& output) {
  switch (result.fault) {
    case ConverterFault::kNone:
      return {};
    case ConverterFault::kNotFound:
      return CannotMake(output, kConverterNotFound);
    case ConverterFault::kCommandTooLong:
      return CannotMake(output, "the PDF has too many parts for the PDF converter");
    case ConverterFault::kNotStarted:
      return CannotMake(output, "the PDF converter could not be started");
    case ConverterFault::kTimedOut:
      // Whole seconds by integer division: 90500 ms reads "90 s".
      return CannotMake(output, "the PDF converter did not finish within " +
                                    std::to_string(result.elapsedMilliseconds / 1000) + " s");
    case ConverterFault::kExited:
      return CannotMake(output, "the PDF converter failed with code " + std::to_string(result.exitCode));
    case ConverterFault::kWroteNothing:
      return CannotMake(output, "the PDF converter wrote nothing");
    case ConverterFault::kIncomplete:
      return CannotMake(output, "the PDF converter wrote an incomplete PDF");
  }
  // Reached only for a fault value outside the named cases; it gives the same empty text as kNone.
  return {};
}

}  // namespace quillfen
