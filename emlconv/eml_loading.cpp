/*
 * Loads message text into a MimeMessage with up to three parses: the text as given, then
 * RepairEml's rewrite, then StripEml's. road records which one the library accepted. Every parse
 * sees the text after a header block ended by a blank-only line is closed and an encoded
 * message/rfc822 body is decoded.
 */
#include "emlconv/eml_loading.h"

#include "emlconv/eml_lines.h"
#include "emlconv/eml_rebuild.h"
#include "emlconv/encoded_message_body.h"
#include "emlconv/strictness_gate.h"
#include "mail/helpers/file_helpers.h"

namespace quillfen {

bool ParseEml(std::string_view text, MimeMessage& message, std::string& error) {
  if (!message.Parse(text, error)) return false;
  error.clear();
  return true;
}

bool LoadEmlText(std::string_view text, MimeMessage& message, std::string& error, EmlRoad& road) {
  road = EmlRoad::kClean;
  std::string ended;
  if (EndHeaderAtBlankLine(text, ended)) text = ended;
  std::string decoded;
  if (DecodeEncodedMessageBody(text, decoded)) text = decoded;
  if (ParseEml(text, message, error)) return true;
  // The later attempts write their errors into a separate string, so a total failure reports the
  // error for the text before any rewrite.
  const std::string firstError = error;
  // Repair and strip keep every part and level, so a message rejected for its shape would
  // only be parsed twice more to the same end.
  if (firstError != kTooDeepOrTooManyPartsText) {
    std::string rebuilt;
    std::string ignored;
    road = EmlRoad::kRepaired;
    // RepairEml and StripEml return false when the rewrite equals their input, so an unchanged
    // text is never parsed a second time.
    if (RepairEml(text, rebuilt) && ParseEml(rebuilt, message, ignored)) {
      error.clear();
      return true;
    }
    road = EmlRoad::kStripped;
    if (StripEml(text, rebuilt) && ParseEml(rebuilt, message, ignored)) {
      error.clear();
      return true;
    }
  }
  // Reset leaves no partly parsed content behind after the last failed attempt.
  message.Reset();
  road = EmlRoad::kTolerant;
  error = firstError + " (repair and strip both failed)";
  return false;
}

bool LoadEml(const std::filesystem::path& path, MimeMessage& message, std::string& error) {
  std::string text;
  if (!ReadFileBytes(path, text)) {
    error = "Cannot read EML file.";
    return false;
  }
  if (text.empty()) {
    error = "EML file is empty.";
    return false;
  }
  EmlRoad road = EmlRoad::kClean;
  return LoadEmlText(text, message, error, road);
}

}  // namespace quillfen
