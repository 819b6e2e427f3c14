/*
 * Formats the inline-image listing from a CidDumpMessage, whichever reader filled it. Each message
 * gets a header line with its subject and body sizes, up to three cut-down <img> tags, a window of
 * text around the first "cid:" reference, and one line per attachment saying whether the HTML
 * refers to its content id. ShowsInCidDump is the filter both readers apply before printing, and
 * PrintCidDumpEnd closes the listing with the count.
 */
#include "mail/diagnostics/cid_dump_lines.h"

#include <algorithm>
#include <string_view>

namespace brantic {
namespace {

constexpr int kMaxImageTags = 3;
constexpr std::size_t kMaxImageTagBytes = 200;
constexpr std::size_t kContextBefore = 30;
constexpr std::size_t kContextBytes = 90;

void PrintImageTags(std::FILE* out, const std::string& html) {
  std::size_t from = 0;
  for (int shown = 0; shown < kMaxImageTags; ++shown) {
    const std::size_t start = html.find("<img", from);
    if (start == std::string::npos) return;
    const std::size_t close = html.find('>', start);
    const std::size_t end = close == std::string::npos ? html.size() : close + 1;
    // Each tag runs from "<img" through its ">" and is cut to 200 bytes. An unclosed tag runs to
    // the end of the HTML, so a 500-byte tail starting at "<img" prints only its first 200 bytes.
    const std::size_t length = std::min({end - start, kMaxImageTagBytes, html.size() - start});
    std::fprintf(out, "    IMG: %.*s\n", static_cast<int>(length), html.data() + start);
    // After an unclosed tag the search resumes just past "<img". The loop still stops after three
    // tags or when no further tag is found.
    from = close == std::string::npos ? start + 4 : close + 1;
  }
}

void PrintCidContext(std::FILE* out, const std::string& html) {
  const std::size_t at = html.find("cid:");
  if (at == std::string::npos) return;
  // The window starts up to 30 bytes before "cid:" and spans 90 bytes. With "cid:" at offset 100
  // it covers offsets 70 to 159; with "cid:" at offset 10 it starts at 0. substr clips the window
  // at the end of the HTML.
  const std::size_t start = at > kContextBefore ? at - kContextBefore : 0;
  const std::string_view context = std::string_view(html).substr(start, kContextBytes);
  std::fprintf(out, "    CID-CTX: ...%.*s...\n", static_cast<int>(context.size()), context.data());
}

void PrintAttachment(std::FILE* out, const CidDumpAttachment& attachment, const std::string& html) {
  // MATCH needs a non-empty content id and the substring "cid:" followed by that id anywhere in
  // the HTML, compared byte for byte.
  const bool match = !attachment.contentId.empty() && html.find("cid:" + attachment.contentId) != std::string::npos;
  std::fprintf(out, "    att[%d] MATCH=%d dataBytes=%llu cid=[%s] mime=%s flags=%lld render=%lld method=%lld\n",
               attachment.index, match ? 1 : 0, static_cast<unsigned long long>(attachment.dataBytes),
               attachment.contentId.c_str(), attachment.mimeType.c_str(), static_cast<long long>(attachment.flags),
               static_cast<long long>(attachment.rendering), static_cast<long long>(attachment.method));
}

}  // namespace

bool ShowsInCidDump(const CidDumpMessage& message) {
  return message.html.find("cid:") != std::string::npos ||
         std::any_of(message.attachments.begin(), message.attachments.end(),
                     [](const CidDumpAttachment& attachment) { return !attachment.contentId.empty(); });
}

void PrintCidDumpMessage(std::FILE* out, const CidDumpMessage& message) {
  // %.55s prints at most 55 bytes of the subject.
  std::fprintf(out, "--- MSG: %.55s\n", message.subject.c_str());
  std::fprintf(out,
               "    body: html=%zu plain=%zu | nativeBody(0x1016)=%lld codepage(0x3FDE)=%lld hasRtf(0x1009)=%lld "
               "nAtt=%d\n",
               message.htmlSize, message.plainSize, static_cast<long long>(message.nativeBody),
               static_cast<long long>(message.internetCodePage), static_cast<long long>(message.rtfInSync),
               message.attachmentCount);
  PrintImageTags(out, message.html);
  PrintCidContext(out, message.html);
  for (const CidDumpAttachment& attachment : message.attachments) PrintAttachment(out, attachment, message.html);
}

void PrintCidDumpEnd(std::FILE* out, std::int32_t dumped, bool libraryFaulted) {
  if (libraryFaulted) std::fprintf(out, "the PST library faulted on damaged data; the walk stopped\n");
  std::fprintf(out, "=== dumped %d message(s) with cid ===\n", dumped);
}

}  // namespace brantic
