// Attached messages without a file name (digest members, returned messages, inline forwards):
// listed under their subjects and shown as letters of their own, on every road.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emlconv/eml_loading.h"
#include "emlconv/eml_reading.h"
#include "emlconv/letter_render.h"
#include "emlconv/tolerant_page.h"
#include "emlconv/tolerant_reader.h"
#include "tests/support/scratch_folder.h"

namespace {
using namespace quillfen;
namespace fs = std::filesystem;

// A digest whose first two parts have no Content-Type and whose third is a bare message/rfc822
// without a Subject: the names expected are First.eml, Second_part.eml with the slash replaced,
// and message.eml for the one without a subject.
const char kDigest[] =
    "From: list@example.org\nSubject: Digest 12\nMIME-Version: 1.0\n"
    "Content-Type: multipart/digest; boundary=d\n\n"
    "--d\n\nFrom: a@example.org\nSubject: First\n\nfirst text\n"
    "--d\n\nFrom: b@example.org\nSubject: Second/part\n\nsecond text\n"
    "--d\nContent-Type: message/rfc822\n\nFrom: c@example.org\n\nthird text\n--d--\n";

// A delivery report: its text and delivery-status parts are not listed as attachments, only the
// returned message, named Lunch.eml after its Subject.
const char kBounce[] =
    "From: MAILER-DAEMON@example.org\nTo: a@example.org\nSubject: Undelivered Mail\nMIME-Version: 1.0\n"
    "Content-Type: multipart/report; report-type=delivery-status; boundary=r\n\n"
    "--r\nContent-Type: text/plain\n\nThe mail could not be delivered.\n"
    "--r\nContent-Type: message/delivery-status\n\nReporting-MTA: dns; example.org\n\n"
    "Final-Recipient: rfc822; x@example.net\nAction: failed\nStatus: 5.1.1\n"
    "--r\nContent-Type: message/rfc822\n\nFrom: a@example.org\nTo: x@example.net\nSubject: Lunch\n\n"
    "returned text\n--r--\n";

// A forward holding an unnamed inline message with HTML and a cid image, then a named message
// part: names come from the Subject (Photos.eml) and from the name parameter (kept.eml), and only
// the unnamed one is shown, so "named text" must stay out of the page.
const char kInlineForward[] =
    "From: a@example.org\nSubject: Fwd: Photos\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=o\n\n"
    "--o\nContent-Type: text/plain\n\nsee below\n"
    "--o\nContent-Type: message/rfc822\nContent-Disposition: inline\n\n"
    "From: b@example.org\nSubject: Photos\nMIME-Version: 1.0\nContent-Type: multipart/related; boundary=i\n\n"
    "--i\nContent-Type: text/html\n\n<p>forwarded text</p><img src=\"cid:pic@x\">\n"
    "--i\nContent-Type: image/png\nContent-ID: <pic@x>\nContent-Transfer-Encoding: base64\n\niVBORw==\n--i--\n"
    "--o\nContent-Type: message/rfc822; name=\"kept.eml\"\n\nFrom: c@example.org\nSubject: Named\n\nnamed text\n"
    "--o--\n";

// One mail and what each road must find in it: the attachment names in order, texts the page must
// hold, texts it must not, and an image link checked only on the library road.
struct AttachedCase {
  const char* what;
  const char* mail;
  std::vector<std::string> names;
  std::vector<std::string> shown;
  std::vector<std::string> notShown;
  const char* assetLink;  // library road only
};

// An empty assetLink is found at position 0 of any page, so the link check passes for the first
// two cases.
const AttachedCase kCases[] = {
    {"digest of three messages", kDigest, {"First.eml", "Second_part.eml", "message.eml"},
     {"first text", "second text", "third text", "c@example.org"}, {"No displayable body", "--d"}, ""},
    {"bounce with the returned message", kBounce, {"Lunch.eml"},
     {"The mail could not be delivered.", "returned text", "x@example.net"}, {}, ""},
    {"inline forward without a name", kInlineForward, {"Photos.eml", "kept.eml"},
     {"see below", "<p>forwarded text</p>"}, {"named text"}, "src=\"assets/m2_a1_asset_1.png\""},
};

// Each failure names the case and the text, so a miss points at one mail and one string.
void ExpectShown(const AttachedCase& c, const std::string& page) {
  for (const std::string& text : c.shown) EXPECT_NE(page.find(text), std::string::npos) << c.what << ": " << text;
  for (const std::string& text : c.notShown) EXPECT_EQ(page.find(text), std::string::npos) << c.what << ": " << text;
}

// ReadEmlText must take every mail on the clean road with the expected names; then the full MIME
// load and the letter renderer must show the attached letters in the page fragment.
TEST(AttachedMessages, ListedUnderTheirSubjectsAndShownOnTheLibraryRoad) {
  for (const AttachedCase& c : kCases) {
    EmlContent content;
    ASSERT_TRUE(ReadEmlText(c.mail, content)) << c.what;
    EXPECT_EQ(content.road, EmlRoad::kClean) << c.what;
    EXPECT_EQ(content.attachmentNames, c.names) << c.what;

    MimeMessage message;
    std::string error;
    EmlRoad road = EmlRoad::kClean;
    ASSERT_TRUE(LoadEmlText(c.mail, message, error, road)) << c.what << ": " << error;
    testsupport::ScratchFolder scratch;
    EmlRenderOptions options;
    // With the prefix m2_, the inline forward's image is linked as assets/m2_a1_asset_1.png.
    options.assetPrefix = "m2_";
    std::string fragment;
    ASSERT_TRUE(RenderLetterHtml(message, scratch.path() / "job", fragment, error, options)) << c.what << ": " << error;
    ExpectShown(c, fragment);
    EXPECT_NE(fragment.find(c.assetLink), std::string::npos) << c.what;
  }
  // Rendered once more with default options, the image file is checked on disk, where it is
  // written as job/assets/a1_asset_1.png with no prefix.
  testsupport::ScratchFolder scratch;
  MimeMessage message;
  std::string error, fragment;
  EmlRoad road = EmlRoad::kClean;
  ASSERT_TRUE(LoadEmlText(kInlineForward, message, error, road));
  ASSERT_TRUE(RenderLetterHtml(message, scratch.path() / "job", fragment, error, EmlRenderOptions()));
  EXPECT_TRUE(fs::is_regular_file(scratch.path() / "job/assets/a1_asset_1.png"));
}

// The tolerant parser must give the same names in the same order and pass the same shown and
// not-shown checks; assetLink is not checked on this road.
TEST(AttachedMessages, ListedUnderTheirSubjectsAndShownOnTheTolerantRoad) {
  for (const AttachedCase& c : kCases) {
    TolerantMessage message;
    ASSERT_TRUE(TolerantParse(c.mail, message)) << c.what;
    EXPECT_EQ(message.attachmentNames, c.names) << c.what;
    ExpectShown(c, TolerantLetterHtml(message));
  }
}

}  // namespace
