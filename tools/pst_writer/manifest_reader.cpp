#include "tools/pst_writer/manifest_reader.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tools/pst_writer/raw_json_bytes.h"
#include "tools/pst_writer/write_error.h"

namespace pstwriter {
namespace {

using Json = nlohmann::json;

const Json& Member(const Json& object, const char* key, const char* where) {
  auto found = object.find(key);
  if (found == object.end()) throw PstWriteError(std::string("manifest: ") + where + " lacks \"" + key + "\"");
  return *found;
}

std::string Text(const Json& object, const char* key, const char* where, bool required = false) {
  auto found = object.find(key);
  if (found == object.end()) {
    if (required) Member(object, key, where);
    return {};
  }
  if (!found->is_string()) throw PstWriteError(std::string("manifest: \"") + key + "\" of " + where + " is not a string");
  return RestoreRawBytes(found->get<std::string>());
}

const Json& Array(const Json& object, const char* key, const char* where) {
  const Json& value = Member(object, key, where);
  if (!value.is_array()) throw PstWriteError(std::string("manifest: \"") + key + "\" of " + where + " is not an array");
  return value;
}

void RequireObject(const Json& value, const char* what) {
  if (!value.is_object()) throw PstWriteError(std::string("manifest: ") + what + " is not an object");
}

MailMessage ReadMessage(const Json& json) {
  RequireObject(json, "a message");
  MailMessage message;
  message.subject = Text(json, "subject", "a message");
  message.bodyHtml = Text(json, "bodyHtml", "a message");
  message.bodyPlain = Text(json, "bodyPlain", "a message");
  if (auto from = json.find("from"); from != json.end()) {
    RequireObject(*from, "\"from\"");
    message.senderName = Text(*from, "name", "\"from\"");
    message.senderEmail = Text(*from, "email", "\"from\"");
  }
  if (json.contains("recipients")) {
    for (const Json& entry : Array(json, "recipients", "a message")) {
      RequireObject(entry, "a recipient");
      std::string type = Text(entry, "type", "a recipient");
      uint32_t kind = type == "cc" ? kRecipientCc : type == "bcc" ? kRecipientBcc : kRecipientTo;
      message.recipients.push_back({Text(entry, "name", "a recipient"), Text(entry, "email", "a recipient"), kind});
    }
  }
  std::string date = Text(json, "date", "a message");
  if (!date.empty()) {
    uint64_t time = ParseIsoUtc(date);
    if (time == 0) throw PstWriteError("manifest: invalid date \"" + date + "\"");
    message.deliveryTime = message.submitTime = time;
  }
  if (auto read = json.find("read"); read != json.end()) {
    if (!read->is_boolean()) throw PstWriteError("manifest: \"read\" is not true or false");
    message.read = read->get<bool>();
  }
  if (json.contains("attachments")) {
    for (const Json& entry : Array(json, "attachments", "a message")) {
      RequireObject(entry, "an attachment");
      MailAttachment attachment;
      attachment.dataFile = Text(entry, "path", "an attachment", true);
      attachment.fileName = Text(entry, "name", "an attachment");
      attachment.contentId = Text(entry, "cid", "an attachment");
      attachment.mimeType = Text(entry, "mime", "an attachment");
      message.attachments.push_back(std::move(attachment));
    }
  }
  return message;
}

MailFolder ReadFolder(const Json& json, int depth) {
  RequireObject(json, "a folder");
  if (depth > 300) throw PstWriteError("manifest: folders nested too deeply");
  MailFolder folder;
  folder.name = Text(json, "name", "a folder");
  for (const Json& message : Array(json, "messages", "a folder")) folder.messages.push_back(ReadMessage(message));
  for (const Json& child : Array(json, "folders", "a folder")) folder.folders.push_back(ReadFolder(child, depth + 1));
  return folder;
}

int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

}  // namespace

uint64_t ParseIsoUtc(const std::string& text) {
  unsigned year, month, day, hour, minute, second;
  char tail = 0;
  if (text.size() != 20 || std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%c", &year, &month,
                                       &day, &hour, &minute, &second, &tail) != 7 || tail != 'Z') {
    return 0;
  }
  if (year < 1601 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return 0;
  int64_t days = DaysFromCivil(year, month, day) - DaysFromCivil(1601, 1, 1);
  uint64_t seconds = static_cast<uint64_t>(days) * 86400 + hour * 3600 + minute * 60 + second;
  return seconds * 10000000ull;
}

MailFolder ReadManifest(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PstWriteError("cannot open manifest " + path.string());
  Json document;
  try {
    const std::string text(std::istreambuf_iterator<char>(in), {});
    document = Json::parse(ProtectRawBytes(text));
  } catch (const Json::exception& error) {
    throw PstWriteError(std::string("manifest is not valid JSON: ") + error.what());
  }
  RequireObject(document, "the manifest");
  const Json& root = Member(document, "root", "the manifest");
  RequireObject(root, "\"root\"");
  MailFolder top;
  for (const Json& message : Array(root, "messages", "\"root\"")) top.messages.push_back(ReadMessage(message));
  for (const Json& child : Array(root, "folders", "\"root\"")) top.folders.push_back(ReadFolder(child, 1));
  return top;
}

void LoadAttachmentFiles(MailMessage& message) {
  for (MailAttachment& attachment : message.attachments) {
    for (MailMessage& inner : attachment.embedded) LoadAttachmentFiles(inner);
    if (attachment.dataFile.empty()) continue;
    std::ifstream in(attachment.dataFile, std::ios::binary);
    if (!in || std::filesystem::is_directory(attachment.dataFile)) {
      throw PstWriteError("attachment file not found: " + attachment.dataFile);
    }
    attachment.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw PstWriteError("cannot read attachment file " + attachment.dataFile);
  }
}

}  // namespace pstwriter
