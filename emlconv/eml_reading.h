// Everything a message yields, whichever road reads it: the library roads first, the
// tolerant reader for what they reject.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emlconv/eml_loading.h"
#include "emlconv/text_parts.h"

namespace quillfen {

struct EmlContent {
  EmlRoad road = EmlRoad::kClean;
  std::string libraryError;  // why the library roads failed (tolerant road only)
  std::string from;          // display texts, UTF-8
  std::string to;
  std::string cc;
  std::string subject;
  std::string date;
  std::string plain;  // library roads: the text bodies; tolerant road: plain stays empty
  std::string html;   // and html holds the tolerant reader's body HTML
  std::vector<TextPart> moreText;  // library roads: the inline text parts below the body
  std::vector<std::string> attachmentNames;
};

// False only for an empty text.
bool ReadEmlText(std::string_view text, EmlContent& content);

}  // namespace quillfen
