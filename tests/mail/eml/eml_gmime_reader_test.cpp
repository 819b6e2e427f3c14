// The written messages read back by GMime: headers, part tree, bodies and attachment bytes
// as the fixtures expect them.
#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mail/eml/eml_writer.h"
#include "tests/mail/eml/eml_fixtures.h"
#include "tests/mail/support/pst_log_capture.h"

namespace {

using testsupport::ReaderAddress;
using testsupport::ReaderAttachment;

// Deleter for std::unique_ptr that drops one GObject reference, so each GMime object created below
// is released when its owning pointer goes out of scope.
struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};

// GMime getters return NULL for a missing value; mapping that to an empty string lets every
// comparison with fixture strings run without null checks.
std::string Text(const char* text) { return text ? text : ""; }

// Normalises a decoded body for comparison: each CRLF pair becomes a single LF, a lone CR is kept,
// and all trailing LFs are then removed. Example: "a\r\nb\r\n\r\n" becomes "a\nb".
std::string LfWithoutTrailingBreaks(std::string text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the CR of a CR LF pair is skipped; the bounds check keeps a CR at the very end of the
    // text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  while (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
}

// Flattens a GMime address list into name and address pairs in list order; a null list gives an
// empty vector because the loop condition tests it before reading the length.
std::vector<ReaderAddress> Addresses(InternetAddressList* list) {
  std::vector<ReaderAddress> addresses;
  for (int i = 0; list && i < internet_address_list_length(list); ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    ReaderAddress read{Text(internet_address_get_name(address)), ""};
    // A group entry is not a mailbox, so its address stays empty and ExpectAddresses drops it from
    // the expected side only.
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      read.address = Text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
    addresses.push_back(read);
  }
  return addresses;
}

// GMime drops a name without an address ("Name <>"), so only mailboxes are compared.
void ExpectAddresses(InternetAddressList* list, std::vector<ReaderAddress> expected) {
  // The expected list is taken by value, so removing entries here leaves the fixture untouched.
  std::erase_if(expected, [](const ReaderAddress& address) { return address.address.empty(); });
  const std::vector<ReaderAddress> read = Addresses(list);
  // On a size mismatch the ASSERT returns from this helper, so the loop below never indexes past
  // either vector.
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].name, expected[i].name);
    EXPECT_EQ(read[i].address, expected[i].address);
  }
}

// g_mime_content_type_get_mime_type returns a newly allocated "type/subtype" string, which is
// copied and then freed here.
std::string MimeType(GMimeObject* object) {
  char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object));
  std::string result = Text(type);
  g_free(type);
  return result;
}

// Writing through the part's data wrapper undoes the transfer encoding, so the memory stream ends
// up with the content bytes rather than the base64 or quoted-printable text; a part with no
// content gives an empty string.
std::string DecodedContent(GMimePart* part) {
  std::unique_ptr<GMimeStream, GObjectUnref> stream(g_mime_stream_mem_new());
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (content) g_mime_data_wrapper_write_to_stream(content, stream.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
  // The byte array belongs to the memory stream, so it is copied into the std::string before the
  // stream is released on return.
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

// What a walk of the part tree finds.
struct ReadTree {
  // Nested MIME types in walk order, e.g. "multipart/mixed(text/plain,application/pdf)" for a
  // mixed part holding a text body and one PDF.
  std::string shape;
  std::string textBody;
  std::string htmlBody;
  // Every leaf that is not an undispositioned text/plain or text/html body, in walk order.
  std::vector<ReaderAttachment> attachments;
};

// Depth-first walk: each node appends its type to the shape, a multipart recurses into its
// children with commas between them and parentheses around them, and each leaf is sorted into text
// body, HTML body or attachment. A later body part of the same type replaces an earlier one.
void Walk(GMimeObject* object, ReadTree& tree) {
  tree.shape += MimeType(object);
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    tree.shape += "(";
    for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
      if (i > 0) tree.shape += ",";
      Walk(g_mime_multipart_get_part(multipart, i), tree);
    }
    tree.shape += ")";
    return;
  }
  // A leaf that is not a GMimePart (for example an embedded message part) fails here and ends this
  // call without recording anything.
  ASSERT_TRUE(GMIME_IS_PART(object));
  GMimePart* part = GMIME_PART(object);
  const std::string disposition = Text(g_mime_object_get_disposition(object));
  const std::string type = MimeType(object);
  // Only a text part without a Content-Disposition counts as a body; an inline or attachment text
  // part goes to the attachment list instead.
  if (disposition.empty() && type == "text/plain") {
    tree.textBody = LfWithoutTrailingBreaks(DecodedContent(part));
  } else if (disposition.empty() && type == "text/html") {
    tree.htmlBody = LfWithoutTrailingBreaks(DecodedContent(part));
  } else {
    // Attachment bytes stay exactly as decoded, without line-break normalisation, so they compare
    // byte for byte with the fixture data.
    tree.attachments.push_back({Text(g_mime_part_get_filename(part)), type, disposition,
                                Text(g_mime_object_get_content_id(object)), DecodedContent(part)});
  }
}

class GMimeReader : public ::testing::Test {
 protected:
  // g_mime_init runs once for the whole suite, before any stream, parser or message is created.
  static void SetUpTestSuite() { g_mime_init(); }
};

TEST_F(GMimeReader, ReadsEveryFixtureAsWritten) {
  testsupport::PstLogCapture capture;
  for (const testsupport::EmlFixture& fixture : testsupport::EmlFixtures()) {
    SCOPED_TRACE(fixture.name);
    std::string text;
    std::string error;
    brantic::EmlBuildStats stats;
    // Each fixture is first built by the writer under test; the loop stops at the first fixture
    // that fails to build.
    ASSERT_TRUE(brantic::BuildEml(fixture.message, fixture.options, text, stats, error));

    std::unique_ptr<GMimeStream, GObjectUnref> stream(
        g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
    std::unique_ptr<GMimeParser, GObjectUnref> parser(g_mime_parser_new_with_stream(stream.get()));
    // A null options argument makes the parser use GMime's default parser options.
    std::unique_ptr<GMimeMessage, GObjectUnref> message(
        g_mime_parser_construct_message(parser.get(), nullptr));
    ASSERT_NE(message, nullptr);

    const testsupport::ReaderExpectation& expected = fixture.expected;
    EXPECT_EQ(Text(g_mime_message_get_subject(message.get())), expected.subject);
    // GMime returns the Message-ID without its angle brackets, so they are put back to match the
    // header form the fixtures hold.
    EXPECT_EQ("<" + Text(g_mime_message_get_message_id(message.get())) + ">", expected.messageId);
    ExpectAddresses(g_mime_message_get_from(message.get()), expected.from);
    ExpectAddresses(g_mime_message_get_to(message.get()), expected.to);
    ExpectAddresses(g_mime_message_get_cc(message.get()), expected.cc);

    ReadTree tree;
    // The walk starts at the message's top MIME part, so the shape begins with the message's own
    // Content-Type.
    Walk(g_mime_message_get_mime_part(message.get()), tree);
    EXPECT_EQ(tree.shape, expected.tree);
    EXPECT_EQ(tree.textBody, expected.textBody);
    EXPECT_EQ(tree.htmlBody, expected.htmlBody);
    ASSERT_EQ(tree.attachments.size(), expected.attachments.size());
    for (std::size_t i = 0; i < tree.attachments.size(); ++i) {
      EXPECT_EQ(tree.attachments[i].fileName, expected.attachments[i].fileName);
      EXPECT_EQ(tree.attachments[i].mediaType, expected.attachments[i].mediaType);
      EXPECT_EQ(tree.attachments[i].disposition, expected.attachments[i].disposition);
      EXPECT_EQ(tree.attachments[i].contentId, expected.attachments[i].contentId);
      EXPECT_EQ(tree.attachments[i].data, expected.attachments[i].data);
    }
  }
}

}  // namespace
