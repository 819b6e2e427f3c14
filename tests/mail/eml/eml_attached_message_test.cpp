// Attached messages and delivery reports in a written EML: never base64, and Python's email
// package reads the attached message's subject, sender and body.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "mail/eml/eml_writer.h"
#include "platform/process_runner.h"
#include "platform/tool_lookup.h"
#include "tests/mail/support/pst_log_capture.h"
#include "tests/support/scratch_folder.h"

namespace {

using brantic::PwxAttachment;

// Prints "type|encoding|subject|from|body" for each message/* part of the file.
constexpr const char* kReader = R"(
import email, email.policy, sys
top = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
assert not top.defects, top.defects
for part in top.iter_attachments():
    if part.get_content_maintype() != 'message':
        continue
    line = [part.get_content_type(), part['content-transfer-encoding']]
    if part.get_content_type() == 'message/rfc822':
        inner = part.get_content()
        body = inner.get_body(('plain',))
        line += [str(inner['subject']), str(inner['from']), body.get_content().strip() if body else '']
    else:
        line += [str(part.get_payload()[0]['reporting-mta'])]
    print('|'.join(line))
)";

// Builds a minimal attached message: From and Subject headers over an 8bit UTF-8 text/plain body,
// with LF line ends and one line end after the body.
std::string Attached(const char* subject, const std::string& body) {
  return std::string("From: Ann <ann@example.com>\nSubject: ") + subject +
         "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" + body +
         "\n";
}

TEST(EmlAttachedMessage, MessagePartsStayReadableText) {
  testsupport::PstLogCapture capture;
  testsupport::ScratchFolder scratch;
  brantic::PstMessage message;
  message.subject = "Fwd";
  message.textBody = "See below.";
  const std::string longLine(1200, 'x');
  const std::string report = "Reporting-MTA: dns; mx.example.com\r\n\r\nFinal-Recipient: rfc822; bob@example.com\r\n"
                             "Action: failed\r\nStatus: 5.1.1\r\n";
  // plain.eml carries no media type and long.eml a padded, mixed-case one, yet the reader sees
  // message/rfc822 for both.
  message.attachments = {
      PwxAttachment{"plain.eml", "", "", false, Attached("Plain note", "Hello Bob")},
      PwxAttachment{"accented.eml", "message/rfc822", "", false, Attached("Caf\xc3\xa9", "Gr\xc3\xbc\xc3\x9f" "e")},
      PwxAttachment{"long.eml", " Message/RFC822 ", "", false, Attached("Long line", longLine)},
      PwxAttachment{"status", "message/delivery-status", "", false, report},
  };
  std::string eml;
  std::string error;
  brantic::EmlBuildStats stats;
  ASSERT_TRUE(brantic::BuildEml(message, {false, false, "test.invalid"}, eml, stats, error)) << error;
  EXPECT_EQ(eml.find("Content-Transfer-Encoding: base64"), std::string::npos);

  const std::filesystem::path file = scratch.path() / "forward.eml";
  // Binary mode, so the bytes the reader parses are exactly the ones BuildEml produced.
  std::ofstream(file, std::ios::binary) << eml;
  platform::ProcessRequest run;
  run.program = platform::FindTool("python3");
  run.arguments = {"-c", kReader, file.string()};
  const platform::ProcessResult result = platform::RunProcess(run);
  // This also fails when the script's assertion finds defects in the top-level message.
  ASSERT_TRUE(result.Succeeded()) << result.error.text;
  // For the delivery report the reader prints only Reporting-MTA from the first header block of
  // its payload.
  EXPECT_EQ(result.output.text,
            "message/rfc822|7bit|Plain note|Ann <ann@example.com>|Hello Bob\n"
            "message/rfc822|8bit|Caf\xc3\xa9|Ann <ann@example.com>|Gr\xc3\xbc\xc3\x9f" "e\n"
            "message/rfc822|binary|Long line|Ann <ann@example.com>|" + longLine + "\n"
            "message/delivery-status|7bit|dns; mx.example.com\n");
}

}  // namespace
