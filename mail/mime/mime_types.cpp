/*
 * Maps a file name's extension to a MIME type through a fixed table searched in order, falling
 * back to application/octet-stream.
 */
#include "mail/mime/mime_types.h"

#include "mail/mime/byte_text.h"

namespace brantic {
namespace {

struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

// Extensions are stored in lower case, since the lookup lowers the name's extension before
// comparing.
constexpr ExtensionType kTypes[] = {
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"webp", "image/webp"},
    {"pdf", "application/pdf"},
    {"txt", "text/plain"},
    {"log", "text/plain"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"csv", "text/csv"},
    {"xml", "text/xml"},
    {"zip", "application/zip"},
    {"rar", "application/vnd.rar"},
    {"7z", "application/x-7z-compressed"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"eml", "message/rfc822"},
    {"msg", "application/vnd.ms-outlook"},
};

}  // namespace

std::string MimeTypeForName(std::string_view fileName) {
  // Only the text after the last dot counts: "a.tar.gz" gives "gz", which is not listed, so
  // octet-stream; ".png" alone gives image/png.
  const std::size_t dot = fileName.rfind('.');
  // A trailing dot, as in "report.", leaves no extension.
  if (dot != std::string_view::npos && dot + 1 < fileName.size()) {
    const std::string extension = LowerAscii(fileName.substr(dot + 1));
    for (const ExtensionType& entry : kTypes) {
      if (entry.extension == extension) return std::string(entry.type);
    }
  }
  return "application/octet-stream";
}

}  // namespace brantic
