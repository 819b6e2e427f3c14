// A full message record written as the text of an Internet message (an EML file): header
// block, nested MIME tree of bodies and attachments, base64 bodies, CRLF line ends.
#pragma once

#include <cstdint>
#include <string>

#include "mail/message/pst_message.h"

namespace brantic {

struct EmlBuildOptions {
  bool mozillaStatus = false;   // X-Mozilla-Status lines at the top
  bool relatedOnly = false;     // only the attachments that become inline parts of the HTML
  std::string messageIdDomain;  // after the at sign of a made-up Message-ID
};

struct EmlBuildStats {
  bool usedTransportHeaders = false;  // the stored headers were copied
  bool synthesizedMessageId = false;
  uint32_t attachmentCount = 0;  // attachment parts written
  uint32_t byteCount = 0;        // length of the message text
};

// Writes the message text into `output` (emptied first), fills `stats` and logs one
// "eml_build" line to the PST log. Never fails: missing fields leave their headers or parts
// out, and `errorText` stays empty.
bool BuildEml(const PstMessage& message, const EmlBuildOptions& options, std::string& output,
              EmlBuildStats& stats, std::string& errorText);

// The hash that names a made-up Message-ID and seeds the boundaries: FNV-1a of the subject,
// continued over "folder/message/delivery/submit".
uint64_t MessageHash(const PstMessage& message);

}  // namespace brantic
