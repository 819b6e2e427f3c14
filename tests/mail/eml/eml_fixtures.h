// Message records of every header path and MIME shape the EML writer produces, each with
// what an independent reader must find in the written message.
#pragma once

#include <string>
#include <vector>

#include "mail/eml/eml_writer.h"

namespace testsupport {

struct ReaderAddress {
  std::string name;
  std::string address;
};

struct ReaderAttachment {
  std::string fileName;
  std::string mediaType;    // type/subtype without parameters
  std::string disposition;  // "inline" or "attachment"
  std::string contentId;    // without angle brackets; empty when none
  std::string data;
};

// What a reader must see: decoded headers, the part tree, bodies and attachments.
struct ReaderExpectation {
  std::string subject;
  std::string messageId;  // with angle brackets
  std::vector<ReaderAddress> from;
  std::vector<ReaderAddress> to;
  std::vector<ReaderAddress> cc;
  std::string tree;       // "multipart/mixed(text/plain,application/pdf)"
  std::string textBody;   // LF line ends, without trailing line ends
  std::string htmlBody;
  std::vector<ReaderAttachment> attachments;
};

struct EmlFixture {
  std::string name;  // golden file name without ".eml"
  brantic::PstMessage message;
  brantic::EmlBuildOptions options;
  ReaderExpectation expected;
};

std::vector<EmlFixture> EmlFixtures();

}  // namespace testsupport
