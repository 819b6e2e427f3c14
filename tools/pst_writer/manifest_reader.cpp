/*
 * Streams a JSON manifest of folders and messages to a visitor without holding the whole document.
 * ProtectedManifestBuffer reads the file in 1 MiB pieces and passes each through
 * ProtectRawBytesPiece before the nlohmann parser sees it, and string values taken from the parse
 * go through RestoreRawBytes. ManifestStream follows the parser's callback events with a stack of
 * frames that mark folders, their message and sub-folder lists, and messages. A folder named
 * before its lists gets its handle from onFolder at once, and each of its messages is read by
 * ReadMessage, handed to onMessage when its object ends, then dropped from the document. A folder
 * whose lists come first stays in the document and is handed over whole through ReadFolder and
 * HandOver when it ends.
 */
#include "tools/pst_writer/manifest_reader.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <streambuf>
#include <vector>
#include <nlohmann/json.hpp>

#include "tools/pst_writer/raw_json_bytes.h"
#include "tools/pst_writer/write_error.h"

namespace pstwriter {
namespace {

using Json = nlohmann::json;

// A message listed in a folder is read at nesting 0 and each attached level adds one; ReadMessage
// refuses to go past nesting 8, so at most 8 levels of attached messages are read.
constexpr int kMaxAttachedNesting = 8;
// Checked by ManifestStream against its count of open folder frames, the root counting as one, and
// by ReadFolder within a folder that is read whole.
constexpr int kMaxFolderNesting = 300;

// Returns a reference into `object`; a missing key throws with `where` in the text, e.g. manifest:
// a folder lacks "messages".
const Json& Member(const Json& object, const char* key, const char* where) {
  auto found = object.find(key);
  if (found == object.end()) throw PstWriteError(std::string("manifest: ") + where + " lacks \"" + key + "\"");
  return *found;
}

// A missing key gives an empty string, so callers cannot tell absent from empty; when `required`,
// Member is called only for its throw. A present non-string value throws.
std::string Text(const Json& object, const char* key, const char* where, bool required = false) {
  auto found = object.find(key);
  if (found == object.end()) {
    if (required) Member(object, key, where);
    return {};
  }
  if (!found->is_string()) throw PstWriteError(std::string("manifest: \"") + key + "\" of " + where + " is not a string");
  return RestoreRawBytes(found->get<std::string>());
}

// Keeps absent apart from empty: a recipient's displayName given as "" stays empty, while an
// absent one lets RecipientRow fall back to the recipient's name.
std::optional<std::string> OptionalText(const Json& object, const char* key, const char* where) {
  if (!object.contains(key)) return std::nullopt;
  return Text(object, key, where);
}

// Only non-negative JSON integers pass; a negative number, a fraction or a string throws, and a
// missing key gives nullopt.
std::optional<uint64_t> Count(const Json& object, const char* key, const char* where) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (!found->is_number_unsigned()) {
    throw PstWriteError(std::string("manifest: \"") + key + "\" of " + where + " is not a count");
  }
  return found->get<uint64_t>();
}

// Unlike Text and Count, the key is required: a folder without "messages" or "folders" throws even
// when the list would be empty.
const Json& Array(const Json& object, const char* key, const char* where) {
  const Json& value = Member(object, key, where);
  if (!value.is_array()) throw PstWriteError(std::string("manifest: \"") + key + "\" of " + where + " is not an array");
  return value;
}

void RequireObject(const Json& value, const char* what) {
  if (!value.is_object()) throw PstWriteError(std::string("manifest: ") + what + " is not an object");
}

// Fields go in MailAddress order (name, email, addressType, smtpAddress); any missing key leaves
// its field empty.
MailAddress ReadAddress(const Json& object, const char* where) {
  RequireObject(object, where);
  return {Text(object, "name", where), Text(object, "email", where), Text(object, "addressType", where),
          Text(object, "smtp", where)};
}

// Narrows Count to 0..0xFFFFFFFF; 4294967296 throws rather than wrapping to 0.
std::optional<uint32_t> Small(const Json& object, const char* key, const char* where) {
  const std::optional<uint64_t> value = Count(object, key, where);
  if (value && *value > 0xFFFFFFFFu) throw PstWriteError(std::string("manifest: \"") + key + "\" is too large");
  return value ? std::optional<uint32_t>(static_cast<uint32_t>(*value)) : std::nullopt;
}

// "date" gives the submit and delivery times; "times" gives each exactly.
void ReadTimes(const Json& json, MailMessage& message) {
  std::string date = Text(json, "date", "a message");
  if (!date.empty()) {
    // ParseIsoUtc returns 0 for any text it rejects, which becomes an error here rather than a
    // missing time.
    uint64_t time = ParseIsoUtc(date);
    if (time == 0) throw PstWriteError("manifest: invalid date \"" + date + "\"");
    message.deliveryTime = message.submitTime = time;
  }
  auto times = json.find("times");
  if (times == json.end()) return;
  RequireObject(*times, "\"times\"");
  // A "times" object replaces all four times, each from its key or 0, so with "date" and "times"
  // {"creation": n} both the submit and delivery times end up 0.
  message.submitTime = Count(*times, "submit", "\"times\"").value_or(0);
  message.deliveryTime = Count(*times, "delivery", "\"times\"").value_or(0);
  message.creationTime = Count(*times, "creation", "\"times\"").value_or(0);
  message.modificationTime = Count(*times, "modification", "\"times\"").value_or(0);
}

// Each absent key leaves the MailMessage default; `nesting` is the level of attached messages, 0
// for a message listed in a folder.
MailMessage ReadMessage(const Json& json, int nesting) {
  RequireObject(json, "a message");
  MailMessage message;
  message.subject = Text(json, "subject", "a message");
  // Capped at 0xFFFF because MessageProperties writes the marker as one UTF-16 unit.
  message.subjectMarker = Small(json, "subjectMarker", "a message").value_or(message.subjectMarker);
  if (message.subjectMarker > 0xFFFF) throw PstWriteError("manifest: \"subjectMarker\" is too large");
  // An absent or empty class keeps the model's default class.
  if (std::string messageClass = Text(json, "messageClass", "a message"); !messageClass.empty()) {
    message.messageClass = std::move(messageClass);
  }
  message.bodyHtml = Text(json, "bodyHtml", "a message");
  message.bodyPlain = Text(json, "bodyPlain", "a message");
  message.bodyRtfCompressed = Text(json, "bodyRtf", "a message");
  if (auto from = json.find("from"); from != json.end()) {
    const MailAddress sender = ReadAddress(*from, "\"from\"");
    message.senderName = sender.name;
    message.senderEmail = sender.email;
    message.senderAddressType = sender.addressType;
    message.senderSmtpAddress = sender.smtpAddress;
  }
  if (auto represented = json.find("sentRepresenting"); represented != json.end()) {
    message.sentRepresenting = ReadAddress(*represented, "\"sentRepresenting\"");
  }
  if (json.contains("recipients")) {
    for (const Json& entry : Array(json, "recipients", "a message")) {
      RequireObject(entry, "a recipient");
      std::string type = Text(entry, "type", "a recipient");
      // Only "cc" and "bcc" are told apart; any other or missing type makes a To recipient.
      uint32_t kind = type == "cc" ? kRecipientCc : type == "bcc" ? kRecipientBcc : kRecipientTo;
      message.recipients.push_back({Text(entry, "name", "a recipient"), Text(entry, "email", "a recipient"), kind,
                                    Text(entry, "addressType", "a recipient"), Text(entry, "smtp", "a recipient"),
                                    OptionalText(entry, "displayName", "a recipient")});
    }
  }
  message.transportHeaders = Text(json, "headers", "a message");
  message.internetMessageId = Text(json, "messageId", "a message");
  message.inReplyTo = Text(json, "inReplyTo", "a message");
  message.references = Text(json, "references", "a message");
  message.replyToNames = Text(json, "replyTo", "a message");
  message.replyToEntries = Text(json, "replyToEntries", "a message");
  message.conversationTopic = Text(json, "conversationTopic", "a message");
  message.conversationIndex = Text(json, "conversationIndex", "a message");
  ReadTimes(json, message);
  message.importance = Small(json, "importance", "a message");
  message.sensitivity = Small(json, "sensitivity", "a message");
  if (auto read = json.find("read"); read != json.end()) {
    if (!read->is_boolean()) throw PstWriteError("manifest: \"read\" is not true or false");
    message.read = read->get<bool>();
  }
  message.flags = Small(json, "flags", "a message");
  message.flagStatus = Small(json, "flagStatus", "a message");
  message.followupIcon = Small(json, "followupIcon", "a message");
  message.flagCompleteTime = Count(json, "flagCompleteTime", "a message").value_or(0);
  if (json.contains("categories")) {
    for (const Json& category : Array(json, "categories", "a message")) {
      if (!category.is_string()) throw PstWriteError("manifest: a category is not a string");
      message.categories.push_back(RestoreRawBytes(category.get<std::string>()));
    }
  }
  if (json.contains("attachments")) {
    for (const Json& entry : Array(json, "attachments", "a message")) {
      RequireObject(entry, "an attachment");
      MailAttachment attachment;
      // An entry with "message" is an attached message and any "path" beside it is ignored;
      // otherwise "path" is required. File contents are not read here: LoadAttachmentFiles reads
      // them later from dataFile, offset and length.
      if (auto inner = entry.find("message"); inner != entry.end()) {
        if (nesting >= kMaxAttachedNesting) throw PstWriteError("manifest: attached messages nested too deeply");
        attachment.embedded.push_back(ReadMessage(*inner, nesting + 1));
      } else {
        attachment.dataFile = Text(entry, "path", "an attachment", true);
        attachment.dataOffset = Count(entry, "offset", "an attachment").value_or(0);
        // An absent length stays nullopt, meaning the rest of the file from the offset.
        attachment.dataLength = Count(entry, "length", "an attachment");
      }
      attachment.fileName = Text(entry, "name", "an attachment");
      attachment.contentId = Text(entry, "cid", "an attachment");
      attachment.mimeType = Text(entry, "mime", "an attachment");
      // An absent method or position keeps the MailAttachment default.
      attachment.method = Small(entry, "method", "an attachment").value_or(attachment.method);
      attachment.renderingPosition =
          Small(entry, "renderingPosition", "an attachment").value_or(attachment.renderingPosition);
      message.attachments.push_back(std::move(attachment));
    }
  }
  return message;
}

// Used for folders kept whole; both lists are required, and an empty name is left for HandOver to
// replace with "Folder".
MailFolder ReadFolder(const Json& json, int depth) {
  RequireObject(json, "a folder");
  if (depth > kMaxFolderNesting) throw PstWriteError("manifest: folders nested too deeply");
  MailFolder folder;
  folder.name = Text(json, "name", "a folder");
  for (const Json& message : Array(json, "messages", "a folder")) folder.messages.push_back(ReadMessage(message, 0));
  for (const Json& child : Array(json, "folders", "a folder")) folder.folders.push_back(ReadFolder(child, depth + 1));
  return folder;
}

// The manifest's bytes with the bytes that are not UTF-8 protected, read piece by piece.
class ProtectedManifestBuffer : public std::streambuf {
 public:
  // piece_ is sized once to kPieceBytes and reused as the read buffer for every piece.
  explicit ProtectedManifestBuffer(std::istream& in) : in_(in), piece_(kPieceBytes, '\0') {}

 protected:
  int_type underflow() override {
    // Loops because a piece may yield no text, in which case the next piece is read; after the
    // short read that marks the end, eof is returned.
    while (gptr() == egptr()) {
      if (done_) return traits_type::eof();
      in_.read(piece_.data(), static_cast<std::streamsize>(piece_.size()));
      const std::size_t got = static_cast<std::size_t>(in_.gcount());
      // A short read sets only eofbit and failbit, so only badbit counts as a read error.
      if (in_.bad()) throw PstWriteError("cannot read the manifest");
      done_ = got < piece_.size();
      // carry_ persists between calls and goes to every ProtectRawBytesPiece call, and done_ tells
      // the last call that no piece follows.
      text_ = ProtectRawBytesPiece(carry_, std::string_view(piece_.data(), got), done_);
      // The get area points into text_, which must stay unchanged while the parser reads it, so it
      // is a member replaced only here.
      setg(text_.data(), text_.data(), text_.data() + text_.size());
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  std::istream& in_;
  std::string piece_;
  std::string carry_;
  std::string text_;
  bool done_ = false;
};

// Follows the parser through the document: which container is a folder, a folder's message
// or sub-folder list, or a message, and which folders have a handle to stream into.
class ManifestStream {
 public:
  ManifestStream(size_t root, const ManifestVisitor& visitor) : root_(root), visitor_(visitor) {}

  // Returns the parser callback's answer: false at an object or array end makes nlohmann drop that
  // value from the document, which is how streamed messages and finished folders are not kept.
  bool OnEvent(int depth, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    switch (event) {
      case Event::key:
        // The last key is kept for the next container start or value; inside an array it still
        // holds the key that named the array.
        lastKey_ = parsed.is_string() ? parsed.get<std::string>() : std::string();
        return true;
      case Event::object_start:
      case Event::array_start:
        frames_.push_back(NewFrame(event == Event::object_start));
        return true;
      case Event::value:
        // Checked only when the parser's depth equals the number of open frames, that is, for a
        // value directly inside the innermost container.
        if (depth == static_cast<int>(frames_.size()) && !frames_.empty()) CheckValue(parsed);
        return true;
      case Event::object_end:
      case Event::array_end: {
        // Copied before pop_back, which destroys the frame; after the pop Folder(1) is a message's
        // folder or a folder's parent folder.
        const Frame frame = frames_.back();
        frames_.pop_back();
        if (frame.role == Role::kMessage) return !StreamMessage(parsed);
        if (frame.role == Role::kFolder) return !EndFolder(frame, parsed);
        return true;
      }
    }
    return true;
  }

  bool SawRoot() const { return sawRoot_; }

 private:
  enum class Role { kDocument, kFolder, kMessageList, kFolderList, kMessage, kOther };
  struct Frame {
    Role role = Role::kOther;
    std::optional<size_t> handle;  // a folder streaming its messages
    bool keptWhole = false;        // a folder handed over whole at its own or an outer end
    bool isRoot = false;
  };

  // Counts from the innermost frame: 0 is the top of the stack, 1 the one below; nullptr when the
  // stack is not that deep.
  Frame* Folder(size_t back) { return frames_.size() > back ? &frames_[frames_.size() - 1 - back] : nullptr; }

  // A plain value where the manifest wants an object.
  void CheckValue(const Json& value) {
    const Frame& frame = frames_.back();
    if (frame.role == Role::kDocument && lastKey_ == "root") throw PstWriteError("manifest: \"root\" is not an object");
    if (frame.role == Role::kMessageList) throw PstWriteError("manifest: a message is not an object");
    if (frame.role == Role::kFolderList) throw PstWriteError("manifest: a folder is not an object");
    // A folder's "name" value gets it its handle as soon as it is parsed, before any of its lists.
    if (frame.role == Role::kFolder && lastKey_ == "name") NameFolder(value);
  }

  // Decides a container's role from its parent's role and the key before it; anything else, such
  // as a message's "from" object, is kOther and simply stays in the document.
  Frame NewFrame(bool isObject) {
    Frame frame;
    Frame* parent = frames_.empty() ? nullptr : &frames_.back();
    if (parent && !isObject && parent->role == Role::kDocument && lastKey_ == "root") {
      throw PstWriteError("manifest: \"root\" is not an object");
    }
    if (parent && !isObject && (parent->role == Role::kMessageList || parent->role == Role::kFolderList)) {
      throw PstWriteError(parent->role == Role::kMessageList ? "manifest: a message is not an object"
                                                             : "manifest: a folder is not an object");
    }
    // An array at the top becomes kOther; RequireObject in StreamManifest then rejects the
    // document.
    if (!parent) {
      frame.role = isObject ? Role::kDocument : Role::kOther;
    } else if (parent->role == Role::kDocument && lastKey_ == "root" && isObject) {
      frame.role = Role::kFolder;
      frame.isRoot = true;
      frame.handle = root_;
      sawRoot_ = true;
    } else if (parent->role == Role::kFolder && !isObject && (lastKey_ == "messages" || lastKey_ == "folders")) {
      // Lists are recognised only directly under a folder object and under the keys "messages" and
      // "folders".
      frame.role = lastKey_ == "messages" ? Role::kMessageList : Role::kFolderList;
      // A folder that lists before it names itself is handed over whole.
      if (!parent->handle) parent->keptWhole = true;
    } else if (parent->role == Role::kMessageList && isObject) {
      // Only objects directly in a message list are messages, so attached messages inside an
      // attachment stay part of their message's value.
      frame.role = Role::kMessage;
    } else if (parent->role == Role::kFolderList && isObject) {
      frame.role = Role::kFolder;
      // A sub-folder of a kept-whole folder is kept whole too, since its parent has no handle to
      // attach it to; Folder(1) is the enclosing folder here, the parent being its folder list.
      frame.keptWhole = Folder(1)->keptWhole;
    }
    // folderDepth_ counts open folder frames and EndFolder lowers it, so the limit applies to the
    // current nesting.
    if (frame.role == Role::kFolder && ++folderDepth_ > kMaxFolderNesting) {
      throw PstWriteError("manifest: folders nested too deeply");
    }
    return frame;
  }

  void NameFolder(const Json& name) {
    Frame& folder = frames_.back();
    // Skips the root, whose handle is fixed, a kept-whole folder, and any "name" after the first,
    // which would otherwise open a second folder.
    if (folder.isRoot || folder.keptWhole || folder.handle) return;
    if (!name.is_string()) throw PstWriteError("manifest: \"name\" of a folder is not a string");
    const std::string text = RestoreRawBytes(name.get<std::string>());
    // Folder(2) is the enclosing folder, past the folder list; its handle is set, because a folder
    // list opened under an unnamed folder would have made this folder kept whole.
    folder.handle = visitor_.onFolder(*Folder(2)->handle, text.empty() ? "Folder" : text);
  }

  // True when the message went to its folder (and is dropped from the document).
  bool StreamMessage(const Json& parsed) {
    Frame& folder = *Folder(1);
    // A message of a kept-whole folder stays in the document to be read with its folder.
    if (folder.keptWhole || !folder.handle) return false;
    // Streamed messages are read at nesting 0, and ReadMessage's checks throw before onMessage is
    // reached.
    MailMessage message = ReadMessage(parsed, 0);
    visitor_.onMessage(*folder.handle, message);
    return true;
  }

  // True when the folder is done with (and dropped from the document).
  bool EndFolder(const Frame& frame, const Json& parsed) {
    // Every folder frame ends here, so the depth count drops at each folder's object_end.
    --folderDepth_;
    // The lists are still checked for streamed folders: dropped messages leave their array in
    // place, just shorter.
    Array(parsed, "messages", "a folder");
    Array(parsed, "folders", "a folder");
    // The root and every streamed folder have nothing left to hand over, so they are dropped.
    if (frame.isRoot || !frame.keptWhole) return true;
    const Frame& parent = *Folder(1);
    // A kept-whole folder inside another stays in the outer one's value and reaches the visitor
    // when HandOver walks that.
    if (parent.keptWhole) return false;  // the outer folder hands it over
    // The parent is not kept whole, so it named itself before its lists and has a handle.
    HandOver(*parent.handle, ReadFolder(parsed, 0));
    return true;
  }

  // Depth first: the folder, then its messages in order, then each sub-folder the same way. Each
  // message is copied because onMessage takes a mutable reference.
  void HandOver(size_t parent, const MailFolder& folder) {
    const size_t handle = visitor_.onFolder(parent, folder.name.empty() ? "Folder" : folder.name);
    for (const MailMessage& message : folder.messages) {
      MailMessage copy = message;
      visitor_.onMessage(handle, copy);
    }
    for (const MailFolder& child : folder.folders) HandOver(handle, child);
  }

  size_t root_;
  const ManifestVisitor& visitor_;
  std::vector<Frame> frames_;
  std::string lastKey_;
  int folderDepth_ = 0;
  bool sawRoot_ = false;
};

// Days of a proleptic Gregorian date from 1970-01-01, counting March as the first month so a leap
// day falls at the year's end, in 400-year eras of 146097 days. For 1970-01-01: year 1969, era 4,
// yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4*146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

}  // namespace

// Days since 1601-01-01, as seconds, as 100-nanosecond ticks. For "1970-01-01T00:00:00Z",
// DaysFromCivil(1601, 1, 1) is -134774, so days is 134774, seconds 11644473600, and the result
// 116444736000000000.
uint64_t ParseIsoUtc(const std::string& text) {
  unsigned year, month, day, hour, minute, second;
  char tail = 0;
  // The length check plus a 'Z' as the seventh conversion rule out trailing text and other zone
  // forms.
  if (text.size() != 20 || std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%c", &year, &month,
                                       &day, &hour, &minute, &second, &tail) != 7 || tail != 'Z') {
    return 0;
  }
  // Years before 1601 have no tick count here and give 0; a second of 60 is accepted.
  if (year < 1601 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return 0;
  int64_t days = DaysFromCivil(year, month, day) - DaysFromCivil(1601, 1, 1);
  uint64_t seconds = static_cast<uint64_t>(days) * 86400 + hour * 3600 + minute * 60 + second;
  return seconds * 10000000ull;
}

}  // namespace pstwriter

namespace pstwriter {

// Parse errors caught as Json::exception are rethrown as PstWriteError with the parser's text;
// messages handed over before a failure stay handed over.
void StreamManifest(const std::filesystem::path& path, size_t root, const ManifestVisitor& visitor) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PstWriteError("cannot open manifest " + path.string());
  ProtectedManifestBuffer buffer(in);
  std::istream text(&buffer);
  ManifestStream stream(root, visitor);
  try {
    Json document = Json::parse(text, [&stream](int depth, Json::parse_event_t event, Json& parsed) {
      return stream.OnEvent(depth, event, parsed);
    });
    RequireObject(document, "the manifest");
    // Checked only after the whole parse, so a manifest without "root" is still parsed to its end
    // first.
    if (!stream.SawRoot()) throw PstWriteError("manifest: the manifest lacks \"root\"");
  } catch (const Json::exception& error) {
    throw PstWriteError(std::string("manifest is not valid JSON: ") + error.what());
  }
}

}  // namespace pstwriter
