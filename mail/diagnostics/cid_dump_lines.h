// The lines the inline-image listing prints for one e-mail, from what either reader read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace brantic {

// Body properties the listing reads on both roads.
inline constexpr std::uint16_t kPropertyNativeBody = 0x1016;
inline constexpr std::uint16_t kPropertyInternetCodepage = 0x3FDE;
inline constexpr std::uint16_t kPropertyRtfInSync = 0x1009;

// An attachment's line; -1 for a property that cannot be read, -2 when the reader has no
// means to read it.
struct CidDumpAttachment {
  int index = 0;  // in the message's attachment table
  std::string contentId;
  std::string mimeType;
  std::uint64_t dataBytes = 0;
  std::int64_t flags = -1;
  std::int64_t rendering = -1;
  std::int64_t method = -1;
};

struct CidDumpMessage {
  std::string subject;  // without the subject-prefix marker
  std::string html;     // the HTML body's bytes
  std::size_t htmlSize = 0;   // as the reader declares them, a closing NUL counted
  std::size_t plainSize = 0;
  std::int64_t nativeBody = -1;
  std::int64_t internetCodePage = -1;
  std::int64_t rtfInSync = -1;
  int attachmentCount = 0;
  std::vector<CidDumpAttachment> attachments;
};

// Whether the listing shows the message: its HTML refers to "cid:" or an attachment has a
// content id.
bool ShowsInCidDump(const CidDumpMessage& message);

// Prints the message's header, body and image lines and one line per attachment.
void PrintCidDumpMessage(std::FILE* out, const CidDumpMessage& message);

// Prints the closing lines: the library's fault when there was one, and the count.
void PrintCidDumpEnd(std::FILE* out, std::int32_t dumped, bool libraryFaulted);

}  // namespace brantic
