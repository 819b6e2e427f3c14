/*
 * Runs the external pffexport tool on a mailbox and rebuilds what it exported. Its log gives each
 * folder and item in walk order, with position, identifier and export path. The text files in each
 * e-mail's export folder give the list fields. ReadWithPffexport drives this: one plain run for
 * the tree and fields, and optionally a second run that dumps item values, whose stored display-to
 * strings replace the recipient-derived ones by identifier.
 */
#include "tests/mail/support/pffexport_reference.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "platform/process_runner.h"
#include "platform/text.h"
#include "platform/tool_lookup.h"
#include "tests/mail/support/unix_filetime.h"
#include "tests/support/file_contents.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

// Longer than pffexport takes on any fixture mailbox, even dumping every value.
constexpr std::chrono::minutes kPffexportTimeout{2};

// Returns false when the tool is not found; otherwise reports whether the run succeeded within the
// timeout. Its output streams are discarded, so the log file is the only record of the walk.
bool RunPffexport(const fs::path& mailbox, const fs::path& target, const fs::path& log,
                  bool dumpValues) {
  platform::ProcessRequest request;
  request.program = platform::FindTool("pffexport");
  if (request.program.empty()) return false;
  request.arguments = {"-q", "-l", log.string(), "-t", target.string(), mailbox.string()};
  // Value dumping adds "-d" ahead of the other options.
  if (dumpValues) request.arguments.insert(request.arguments.begin(), "-d");
  request.standardOutput = platform::OutputHandling::kDiscard;
  request.standardError = platform::OutputHandling::kDiscard;
  request.timeout = kPffexportTimeout;
  return platform::RunProcess(request).Succeeded();
}

// "Name:<tabs>value" lines of an export text file.
std::multimap<std::string, std::string> ReadFields(const fs::path& file) {
  std::multimap<std::string, std::string> fields;
  for (const std::string& line : testsupport::ReadFileLines(file)) {
    // Only lines with a colon followed by a tab count as fields. For example, "Subject:\t\tHello"
    // yields key "Subject" and value "Hello" once all the tabs are skipped.
    const std::size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    // A line with nothing but tabs after the colon gives an empty value.
    const std::size_t value = line.find_first_not_of('\t', colon + 1);
    fields.emplace(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
  }
  return fields;
}

// A missing field reads as an empty string, which callers treat as absent.
std::string Field(const std::multimap<std::string, std::string>& fields, const std::string& name) {
  const auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

// "Oct 22, 2001 20:06:22.000000000 UTC" as a FILETIME; 0 when empty.
uint64_t ParseExportTime(const std::string& text) {
  if (text.empty()) return 0;
  std::tm parts{};
  char nanoseconds[16] = {};
  char month[4] = {};
  // All seven fields must be filled, or the text counts as no time. "Oct 22, 2001
  // 20:06:22.000000000 UTC" gives "Oct", 22, 2001, 20, 6, 22 and "000000000".
  if (std::sscanf(text.c_str(), "%3s %d, %d %d:%d:%d.%9[0-9]", month, &parts.tm_mday,
                  &parts.tm_year, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, nanoseconds) != 7) {
    return 0;
  }
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // The month index is the letters' offset in the table divided by three: "Oct" sits at offset 27,
  // which gives 9, tm's October.
  parts.tm_mon = static_cast<int>((std::strstr(kMonths, month) - kMonths) / 3);
  parts.tm_year -= 1900;
  // timegm reads the fields as UTC. Nanoseconds divided by 100 become FILETIME ticks, so
  // "123456789" adds 1234567.
  return FiletimeFromUnixSeconds(timegm(&parts)) + std::stoull(nanoseconds) / 100;
}

// The stored value of a property, from the hexadecimal dump of "ItemValues.txt", as UTF-8;
// empty when the property is absent.
std::string ReadDumpedString(const fs::path& itemValues, uint32_t entryType) {
  char entryLine[64];
  // The property's block starts at an exact whole-line match; for example, 0x0e04 gives "Entry
  // type:\t\t\t0x00000e04".
  std::snprintf(entryLine, sizeof(entryLine), "Entry type:\t\t\t0x%08x", entryType);
  const std::vector<std::string> lines = testsupport::ReadFileLines(itemValues);
  auto line = std::find(lines.begin(), lines.end(), entryLine);
  if (line == lines.end() || ++line == lines.end()) return {};
  // The line after the entry type carries the value type; 0x0000001f marks UTF-16 text, and
  // anything else is read as 8-bit.
  const bool utf16 = line->find("0x0000001f") != std::string::npos;
  std::string bytes;
  // Collects the dump rows after the next "Value:" line until a row does not start with "0x".
  // Characters 12 to 60 of each row hold the space-separated hexadecimal byte pairs.
  for (line = std::find(line, lines.end(), "Value:");
       line != lines.end() && ++line != lines.end();) {
    if (line->rfind("0x", 0) != 0) break;
    std::istringstream hex(line->substr(12, 49));
    for (std::string pair; hex >> pair;) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  }
  std::string text;
  if (utf16) {
    std::u16string units;
    // Bytes pair up little-endian into UTF-16 units; an odd trailing byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    text = platform::Utf16ToUtf8(units);
  } else {
    // Each byte is taken as a code point below 256 and converted to UTF-8 on its own.
    for (const char byte : bytes)
      text += platform::WideToUtf8(std::wstring(1, static_cast<unsigned char>(byte)));
  }
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// The display names of the To recipients joined by "; ".
std::string ToDisplayNames(const fs::path& recipientsFile) {
  std::string joined;
  std::string name;
  for (const std::string& line : testsupport::ReadFileLines(recipientsFile)) {
    // A display name is held until a later "Recipient type:" line containing "To" appends it. Two
    // To recipients, "Ann" and "Bob", give "Ann; Bob". The 13 skips "Display name:".
    if (line.rfind("Display name:", 0) == 0) name = line.substr(line.find_first_not_of('\t', 13));
    if (line.rfind("Recipient type:", 0) == 0 && line.find("To") != std::string::npos) {
      joined += (joined.empty() ? "" : "; ") + name;
    }
  }
  return joined;
}

ReferenceMail ReadMail(const fs::path& messageFolder) {
  const auto headers = ReadFields(messageFolder / "OutlookHeaders.txt");
  ReferenceMail mail;
  mail.subject = Field(headers, "Subject");
  mail.senderName = Field(headers, "Sender name");
  mail.senderAddress = Field(headers, "Sender email address");
  // The "0" prefix makes a missing Size parse as 0 instead of throwing.
  mail.size = static_cast<uint32_t>(std::stoul("0" + Field(headers, "Size")));
  mail.deliveryTime = ParseExportTime(Field(headers, "Delivery time"));
  // Falls back to the client submit time when the delivery time is missing or does not parse.
  if (mail.deliveryTime == 0)
    mail.deliveryTime = ParseExportTime(Field(headers, "Client submit time"));
  mail.hasAttachments = Field(headers, "Flags").find("Has attachments") != std::string::npos;
  mail.displayTo = ToDisplayNames(messageFolder / "Recipients.txt");
  std::error_code error;
  // A missing Attachments folder sets the error and ends the loop with a count of 0. Every entry
  // counts, but only regular files are listed.
  for (fs::directory_iterator it(messageFolder / "Attachments", error), end; !error && it != end;
       ++it) {
    ++mail.attachmentCount;
    if (it->is_regular_file()) mail.attachmentFiles.push_back(it->path());
  }
  return mail;
}

// One item of pffexport's log: a folder with its name and export folder, or a sub-message
// with the folder it was exported into (e-mail only).
struct LoggedItem {
  std::string kind;
  int position = 0;
  uint32_t identifier = 0;
  fs::path parentFolder;
  std::string name;
  fs::path folder;
};

std::vector<LoggedItem> ReadLog(const fs::path& log) {
  // Captures kind, position, identifier and the parent export path without its trailing slash.
  static const std::regex kProcessing(
      R"(^Processing ([a-z ]+): (\d+) \(identifier: (\d+)\) in path: (.*)/$)");
  static const std::regex kSavedFolder(R"(^Saving folder with name: (.*) as: (.*)$)");
  static const std::regex kCreated(R"(^Created directory: (.*)\.$)");
  std::vector<LoggedItem> items;
  // After a folder or e-mail line, the next matching "Saving folder" or "Created directory" line
  // supplies its export folder; other kinds keep empty folder paths.
  bool expectFolder = false;
  for (const std::string& line : testsupport::ReadFileLines(log)) {
    std::smatch match;
    if (std::regex_match(line, match, kProcessing)) {
      items.push_back({match[1], std::stoi(match[2]), static_cast<uint32_t>(std::stoul(match[3])),
                       match[4].str(), "", ""});
      expectFolder = items.back().kind == "folder" || items.back().kind == "email";
    } else if (expectFolder && items.back().kind == "folder" &&
               std::regex_match(line, match, kSavedFolder)) {
      items.back().name = match[1];
      // The saved export name may differ from the folder's name, so the path is built from the
      // saved one.
      items.back().folder = items.back().parentFolder / match[2].str();
      expectFolder = false;
    } else if (expectFolder && items.back().kind == "email" &&
               std::regex_match(line, match, kCreated)) {
      items.back().folder = match[1].str();
      expectFolder = false;
    }
  }
  return items;
}

// The stored display-to text of every e-mail by identifier, from a run that dumps the item
// values.
std::map<uint32_t, std::string> ReadStoredDisplayTo(const fs::path& mailbox,
                                                    const fs::path& scratch) {
  std::map<uint32_t, std::string> displayTo;
  const fs::path log = scratch / "values.log";
  // A failed dump run gives an empty map, so every mail's display-to then becomes empty.
  if (!RunPffexport(mailbox, scratch / "values", log, true)) return displayTo;
  for (const LoggedItem& item : ReadLog(log)) {
    if (item.kind == "email")
      displayTo[item.identifier] = ReadDumpedString(item.folder / "ItemValues.txt", 0x0e04);
  }
  return displayTo;
}

}  // namespace

std::optional<PffexportReference> ReadWithPffexport(const fs::path& mailbox,
                                                    const fs::path& scratch, bool dumpValues) {
  const fs::path target = scratch / "reference";
  const fs::path log = scratch / "reference.log";
  // Only a failure of this first run yields nothing; the dump run is not required.
  if (!RunPffexport(mailbox, target, log, false)) return std::nullopt;
  const std::map<uint32_t, std::string> storedDisplayTo =
      dumpValues ? ReadStoredDisplayTo(mailbox, scratch) : std::map<uint32_t, std::string>();

  PffexportReference reference;
  // The root's export folder is the target with ".export" appended; items whose parent is exactly
  // this path count as root items.
  reference.rootFolder = target.string() + ".export";
  std::map<fs::path, int> folderByPath;
  for (const LoggedItem& item : ReadLog(log)) {
    if (item.kind == "folder") {
      folderByPath[item.folder] = static_cast<int>(reference.folders.size());
      reference.folders.push_back(
          {item.name, item.folder, item.parentFolder, item.position, item.identifier, 0});
      continue;
    }
    // Every non-folder item counts toward its parent, whatever its kind. An item whose parent was
    // not logged as a folder before it, and is not the root, is counted nowhere.
    if (const auto found = folderByPath.find(item.parentFolder); found != folderByPath.end()) {
      ++reference.folders[found->second].items;
    } else if (item.parentFolder == reference.rootFolder) {
      ++reference.rootItems;
    }
    if (item.kind != "email") continue;
    ReferenceMail mail = ReadMail(item.folder);
    mail.parentFolder = item.parentFolder;
    mail.exportFolder = item.folder;
    mail.position = item.position;
    mail.identifier = item.identifier;
    // With dumped values, the stored text replaces the recipient-derived display-to, or empties it
    // when the dump run did not log this identifier.
    if (dumpValues)
      mail.displayTo =
          storedDisplayTo.count(item.identifier) ? storedDisplayTo.at(item.identifier) : "";
    reference.mails.push_back(mail);
  }
  return reference;
}

}  // namespace testsupport
