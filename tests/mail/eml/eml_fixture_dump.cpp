// Writes each fixture's message as <folder>/<name>.eml and what a reader must find in it as
// <folder>/<name>.json, for the Python reader check.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "mail/eml/eml_writer.h"
#include "mail/log/pst_log.h"
#include "tests/mail/eml/eml_fixtures.h"

namespace {

using testsupport::ReaderAddress;
using testsupport::ReaderAttachment;

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

// Two lowercase hex digits per byte, so 0x89 gives 89; attachment data of any bytes then fits in a
// plain JSON string.
std::string Hex(const std::string& bytes) {
  std::string hex;
  for (const char c : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
    hex += pair;
  }
  return hex;
}

std::string JsonAddresses(const std::vector<ReaderAddress>& addresses) {
  std::string json = "[";
  for (const ReaderAddress& address : addresses) {
    // Anything past the opening bracket means an entry is already written and needs a separator
    // first.
    if (json.size() > 1) json += ", ";
    json += "{\"name\": " + JsonString(address.name) + ", \"address\": " + JsonString(address.address) + "}";
  }
  return json + "]";
}

std::string JsonAttachments(const std::vector<ReaderAttachment>& attachments) {
  std::string json = "[";
  for (const ReaderAttachment& a : attachments) {
    if (json.size() > 1) json += ", ";
    json += "{\"filename\": " + JsonString(a.fileName) + ", \"type\": " + JsonString(a.mediaType) +
            ", \"disposition\": " + JsonString(a.disposition) +
            ", \"content_id\": " + JsonString(a.contentId) + ", \"data_hex\": \"" + Hex(a.data) + "\"}";
  }
  return json + "]";
}

// One JSON object per fixture with fixed keys: addresses and attachments become arrays, and
// attachment data goes as hex under data_hex.
std::string ExpectationJson(const testsupport::ReaderExpectation& e) {
  return "{\"subject\": " + JsonString(e.subject) + ",\n \"message_id\": " + JsonString(e.messageId) +
         ",\n \"from\": " + JsonAddresses(e.from) + ",\n \"to\": " + JsonAddresses(e.to) +
         ",\n \"cc\": " + JsonAddresses(e.cc) + ",\n \"tree\": " + JsonString(e.tree) +
         ",\n \"text_body\": " + JsonString(e.textBody) + ",\n \"html_body\": " + JsonString(e.htmlBody) +
         ",\n \"attachments\": " + JsonAttachments(e.attachments) + "}\n";
}

}  // namespace

// Takes exactly one argument, the output folder, and exits with 2 otherwise. Each fixture yields a
// .eml and a .json sharing its name.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  // Set before the loop, so every BuildEml call runs with the program folder pointing at the
  // output folder.
  SetPstLogEnvironment({.programFolder = [folder] { return std::filesystem::path(folder); }});
  for (const testsupport::EmlFixture& fixture : testsupport::EmlFixtures()) {
    std::string text;
    std::string error;
    brantic::EmlBuildStats stats;
    brantic::BuildEml(fixture.message, fixture.options, text, stats, error);
    // Binary mode keeps the written line ends byte for byte.
    std::ofstream(folder + "/" + fixture.name + ".eml", std::ios::binary) << text;
    std::ofstream(folder + "/" + fixture.name + ".json", std::ios::binary) << ExpectationJson(fixture.expected);
  }
  return 0;
}
