// The EML conversion's entry points: messages to HTML, text or PDF, one file, a list one by
// one or combined, an HTML file to the same outputs, a message's sender and subject, and a
// preview page. Paths are zero-terminated wide strings. Conversions first make the output's
// folder and its missing parents (platform/output_folder.h), then work in a job folder of
// their own, deleted before they return; a failure leaves its reason in GetEmlLastError and
// an earlier output file as it was. Work files that killed runs left beside the outputs are
// removed first.
#pragma once

#include "emlconv/eml_convert_options.h"

namespace quillfen {

// A null path or options, or a format other than 0 to 2: "Invalid arguments.". A null or
// empty tool path looks the converter up.
bool ConvertEmlFile(const wchar_t* emlPath, const wchar_t* outputPath, const EmlConvertOptions* options,
                    const wchar_t* toolPath);
// ConvertEmlFile with the format, inline images saved and no combining.
bool ConvertEmlFileAs(const wchar_t* emlPath, const wchar_t* outputPath, int format, const wchar_t* toolPath);
// With options->combine == 1 one output file for the list (partial success leaves the lost
// messages' note in GetEmlLastError); otherwise output names a folder that receives one
// file per message, stopping at the first failure, whose error is followed by "N of M
// messages converted; stopped at <input>.". "Invalid batch arguments." for a null list, a
// count below 1 or a null output; "Null path in batch." for a null entry there.
bool ConvertEmlBatch(const wchar_t* const* emlPaths, int count, const wchar_t* output,
                     const EmlConvertOptions* options, const wchar_t* toolPath);
bool ConvertHtmlFile(const wchar_t* htmlPath, const wchar_t* outputPath, const EmlConvertOptions* options,
                     const wchar_t* toolPath);

// The formatted From list or subject, cut to capacity - 1 characters and terminated. False
// for bad arguments or a message the MIME library cannot load.
bool GetEmlSender(const wchar_t* emlPath, wchar_t* buffer, int capacity);
bool GetEmlSubject(const wchar_t* emlPath, wchar_t* buffer, int capacity);

// The calling thread's last conversion error (UTF-8, never null).
const char* GetEmlLastError();

// Renders the message's page into a new job folder and hands out the page's and the folder's
// paths; the caller deletes the folder with DeleteTempFolder. A path that does not fit its
// buffer fails the call, and a failed call deletes its job folder.
bool RenderEmlPreview(const wchar_t* emlPath, wchar_t* pagePath, int pageCapacity, wchar_t* folder,
                      int folderCapacity);

}  // namespace quillfen
