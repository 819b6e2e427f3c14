// Turning an OST (or PST) file into a new PST file: the source is described in one manifest
// that one run of the external PST writer tool turns into the output.
#pragma once

#include <cstdint>
#include <filesystem>

#include "mail/conversion/ost_manifest.h"

namespace brantic {

// Converts `source` into `output`, reading each message once (through the node database
// reader where it can, else through the library). An empty `writer` or `seed`
// is looked up; `maximumMessages` below 1 means no limit; without `includeImages` inline
// images are left out. The output is written beside itself under a temporary name and put in
// place only when the writer succeeded, so a failure leaves no partial file and an existing
// output untouched. True when at least one message was converted; otherwise false with the
// reason as the thread's last engine error. The output may never be the source file. Items that
// are not e-mail stay out; how many of each kind the walk met, and which parts of the e-mail
// converted stay out, go to the PST log and, when given, to `leftOut`.
bool ConvertOstToPst(const std::filesystem::path& source, const std::filesystem::path& output,
                     const std::filesystem::path& writer, const std::filesystem::path& seed,
                     std::int32_t maximumMessages, bool includeImages, const MessageSkipFilter* skipFilter,
                     LeftOutItems* leftOut = nullptr);

// True when both paths name the same file: the same path once links and dots are resolved,
// or the same file on disk.
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace brantic
