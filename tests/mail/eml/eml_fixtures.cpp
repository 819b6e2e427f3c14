/*
 * Builds seven message records for the EML writer, each paired with write options and what an
 * independent reader must find in the written message. Each builder fills its record and
 * expectation by hand, and EmlFixtures calls them in a fixed order. Each fixture's name becomes
 * the pair of file names the dump program writes. The builders share two timestamps, generated
 * filler bytes for the picture and PDF data, and SynthesizedId for messages that carry no id of
 * their own.
 */
#include "tests/mail/eml/eml_fixtures.h"

#include "mail/export/fnv1a64.h"
#include "mail/mime/placeholder_domain.h"
#include "tests/mail/support/unix_filetime.h"

namespace testsupport {
namespace {

using brantic::PstMessage;
using brantic::PstRecipient;
using brantic::PwxAttachment;

// 2024-03-05 14:07:09 UTC and a minute earlier.
constexpr std::uint64_t kDelivered = FiletimeFromUnixSeconds(1709647629);
constexpr std::uint64_t kSubmitted = FiletimeFromUnixSeconds(1709647569);

// Deterministic filler: byte i is (i*37 + seed) mod 256, so seed 3 starts 3, 40, 77. The same
// arguments always yield the same bytes.
std::string BinaryBytes(std::size_t count, unsigned seed) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>((i * 37 + seed) & 0xFF);
  return bytes;
}

// The explicit length of 16 is needed because the literal holds NUL bytes, which would end a plain
// C-string copy early.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + BinaryBytes(40, 3);
const std::string kPdf = "%PDF-1.4\n" + BinaryBytes(150, 11);

// The id expected for records with neither an internet message id nor transport headers: <nolk-,
// MessageHash as hex, @, then the placeholder domain. Each builder calls it only after filling the
// record it hashes.
std::string SynthesizedId(const PstMessage& message) {
  return "<nolk-" + FormatHex64(brantic::MessageHash(message)) + "@" +
         std::string(brantic::kPlaceholderMailDomain) + ">";
}

// Both flags off, with the placeholder domain as the mail domain.
brantic::EmlBuildOptions DefaultOptions() {
  return {false, false, std::string(brantic::kPlaceholderMailDomain)};
}

// Header path B: every header from the record's fields; one plain text part.
EmlFixture FieldsTextOnly() {
  EmlFixture f{"fields_text_only", {}, DefaultOptions(), {}};
  PstMessage& m = f.message;
  m.folderIndex = 3;
  m.messageIndex = 17;
  m.subject = "Quarterly figures";
  m.senderName = "Ann Archer";
  m.senderAddressType = "SMTP";
  m.senderEmailAddress = "ann@example.com";
  // Bob and Carol come out as To, Carol under her SMTP address rather than her EX path. Dan has no
  // SMTP address, so his Cc address is the quoted EX path at the placeholder domain. Eve, as Bcc,
  // and the empty recipient do not appear.
  m.recipients = {
      PstRecipient{"Bob Baker", "SMTP", "bob@example.com", "", brantic::kRecipientTo},
      PstRecipient{"Baker, Carol", "EX", "/o=Example/ou=First/cn=Recipients/cn=carol",
                   "carol@example.com", brantic::kRecipientTo},
      PstRecipient{"Dan", "EX", "/o=Example/ou=First/cn=Recipients/cn=dan", "", brantic::kRecipientCc},
      PstRecipient{"Eve", "SMTP", "eve@example.net", "", brantic::kRecipientBcc},
      PstRecipient{"", "", "", "", brantic::kRecipientTo},
  };
  m.inReplyTo = " <prev@example.com> ";
  m.references = "<first@example.com> <prev@example.com>";
  m.conversationTopic = "Quarterly figures";
  m.deliveryTime = kDelivered;
  m.submitTime = kSubmitted;
  // The expected body drops only the final line end; the signature line keeps its trailing space.
  m.textBody = "Hello Bob,\n\nthe figures are attached.\n-- \nAnn\n";
  f.expected = {"Quarterly figures", SynthesizedId(m),
                {{"Ann Archer", "ann@example.com"}},
                {{"Bob Baker", "bob@example.com"}, {"Baker, Carol", "carol@example.com"}},
                {{"Dan", "\"/o=Example/ou=First/cn=Recipients/cn=dan\"@" +
                             std::string(brantic::kPlaceholderMailDomain)}},
                "text/plain",
                "Hello Bob,\n\nthe figures are attached.\n-- \nAnn",
                "",
                {}};
  return f;
}

// Header path A: stored transport headers copied, MIME and client headers dropped.
EmlFixture TransportHeadersHtml() {
  EmlFixture f{"transport_headers_html", {}, DefaultOptions(), {}};
  PstMessage& m = f.message;
  m.folderIndex = 0;
  m.messageIndex = 2;
  // Subject, sender and To come from these stored headers, not from the record's fields below. The
  // From encoded word is decoded, and To has no display name. The X-Long line is 1208 bytes.
  m.transportHeaders =
      "Received: from mx.example.com (mx.example.com [192.0.2.1])\n"
      "\tby mail.example.org; Tue, 5 Mar 2024 14:07:09 +0000\n"
      "Date: Tue, 5 Mar 2024 15:07:09 +0100\n"
      "From: =?utf-8?Q?Fr=C3=A9d=C3=A9ric?= <fred@example.org>\n"
      "To: team@example.org\n"
      "Subject: Stored subject\n"
      "Message-ID: <stored-1@example.org>\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/alternative; boundary=\"old\"\n"
      "X-Mozilla-Status: 0001\n"
      "X-Long: " + std::string(1200, 'L') + "\n"
      "\n";
  m.subject = "Field subject";
  m.senderName = "Someone Else";
  m.senderSmtpAddress = "else@example.net";
  m.displayTo = "Team";
  m.deliveryTime = kDelivered;
  m.htmlBody = "<html><body><p>Hello team</p></body></html>";
  f.expected = {"Stored subject", "<stored-1@example.org>",
                {{"Fr\xC3\xA9" "d\xC3\xA9ric", "fred@example.org"}},
                {{"", "team@example.org"}},
                {},
                "text/html",
                "",
                "<html><body><p>Hello team</p></body></html>",
                {}};
  return f;
}

// Both bodies, an inline picture of the HTML body and two files: mixed(related(alternative)).
EmlFixture FullTree() {
  EmlFixture f{"full_tree", {}, DefaultOptions(), {}};
  PstMessage& m = f.message;
  m.folderIndex = 1;
  m.messageIndex = 5;
  m.subject = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE2\x80\x93 Bericht";
  m.senderName = "J\xC3\xB6rg M\xC3\xBCller";
  m.senderSmtpAddress = "joerg@example.de";
  m.recipients = {PstRecipient{"\xC3\x89lodie", "SMTP", "elodie@example.fr", "", brantic::kRecipientTo}};
  // Stored without angle brackets; the reader is expected to see it with them.
  m.internetMessageId = "abc.123@example.de";
  m.submitTime = kSubmitted;
  // The CRLF and the trailing line end drop away in the expected text body.
  m.textBody = "Siehe Bild.\r\n";
  m.htmlBody = "<p>Siehe <img src=\"cid:logo@example.de\"></p>";
  m.attachments = {
      PwxAttachment{"logo.png", "image/png", " <logo@example.de> ", true, kPng},
      PwxAttachment{"Bericht M\xC3\xA4rz.pdf", "", "", false, kPdf},
      PwxAttachment{"", "", "", false, "raw bytes"},
  };
  f.expected = {"Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE2\x80\x93 Bericht", "<abc.123@example.de>",
                {{"J\xC3\xB6rg M\xC3\xBCller", "joerg@example.de"}},
                {{"\xC3\x89lodie", "elodie@example.fr"}},
                {},
                "multipart/mixed(multipart/related(multipart/alternative(text/plain,text/html),"
                "image/png),application/pdf,application/octet-stream)",
                "Siehe Bild.",
                "<p>Siehe <img src=\"cid:logo@example.de\"></p>",
                {{"logo.png", "image/png", "inline", "logo@example.de", kPng},
                 {"Bericht M\xC3\xA4rz.pdf", "application/pdf", "attachment", "", kPdf},
                 {"attachment3.bin", "application/octet-stream", "attachment", "", "raw bytes"}}};
  return f;
}

// An inline picture beside a plain body has no HTML to belong to: mixed, inline disposition.
EmlFixture PlainWithInline() {
  EmlFixture f{"plain_with_inline", {}, DefaultOptions(), {}};
  PstMessage& m = f.message;
  m.folderIndex = 2;
  m.messageIndex = 0;
  m.subject = "Photo";
  // The sender comes from the sent-representing fields, the only sender fields set here.
  m.sentRepresentingName = "Ann Archer";
  m.sentRepresentingSmtpAddress = "ann@example.com";
  // The display list splits at the semicolon into two names with empty addresses.
  m.displayTo = "Bob; Carol";
  m.internetMessageId = "<photo@example.com>";
  m.creationTime = kSubmitted;
  m.textBody = "Photo attached.";
  // Its content id photo1 is expected to be gone, while the inline disposition stays and the empty
  // media type becomes image/png.
  m.attachments = {PwxAttachment{"photo.png", "", "photo1", true, kPng}};
  f.expected = {"Photo", "<photo@example.com>",
                {{"Ann Archer", "ann@example.com"}},
                {{"Bob", ""}, {"Carol", ""}},
                {},
                "multipart/mixed(text/plain,image/png)",
                "Photo attached.",
                "",
                {{"photo.png", "image/png", "inline", "", kPng}}};
  return f;
}

// Nothing but an embedded message's indexes: one empty text part.
EmlFixture EmptyMessage() {
  EmlFixture f{"empty_message", {}, DefaultOptions(), {}};
  // A default record: empty subject, no addresses, and an id synthesized from the empty record.
  f.expected = {"", SynthesizedId(f.message), {}, {}, {}, "text/plain", "", "", {}};
  return f;
}

// UTF-8 text body (base64), client status lines, a read message.
EmlFixture NonAsciiText() {
  EmlFixture f{"non_ascii_text", {}, DefaultOptions(), {}};
  f.options.mozillaStatus = true;
  PstMessage& m = f.message;
  m.folderIndex = 4;
  m.messageIndex = 9;
  // The quote marks and the =?not-a-word?= text must come back literally in the decoded subject.
  m.subject = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \"quoted\" =?not-a-word?=";
  m.senderName = "Ivan";
  m.senderEmailAddress = "ivan@example.ru";
  m.hasMessageFlags = true;
  m.messageFlags = 0x1;
  m.deliveryTime = kDelivered;
  m.textBody = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80!\n"
               "Second line.\n";
  // The expected text body drops the final line end but keeps the inner one.
  f.expected = {m.subject, SynthesizedId(m), {{"Ivan", "ivan@example.ru"}}, {}, {}, "text/plain",
                "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80!\nSecond line.",
                "", {}};
  return f;
}

// Only the parts the HTML body refers to: the file vanishes, the tree is related(html, png).
EmlFixture RelatedOnly() {
  EmlFixture f{"related_only", {}, DefaultOptions(), {}};
  f.options.relatedOnly = true;
  PstMessage& m = f.message;
  m.folderIndex = 6;
  m.messageIndex = 1;
  m.subject = "Newsletter";
  m.senderSmtpAddress = "news@example.com";
  m.deliveryTime = kDelivered;
  m.htmlBody = "<img src=\"cid:a\"><img src=\"cid:b\">";
  // The PDF is cited by nothing and vanishes, and the nameless picture is then expected as
  // attachment1.bin. The id <b> loses its brackets, and the one-byte data B named b.png is
  // expected as image/png.
  m.attachments = {
      PwxAttachment{"report.pdf", "", "", false, kPdf},
      PwxAttachment{"", "image/png", "a", true, kPng},
      PwxAttachment{"b.png", "", "<b>", true, "B"},
  };
  f.expected = {"Newsletter", SynthesizedId(m), {{"", "news@example.com"}}, {}, {},
                "multipart/related(text/html,image/png,image/png)",
                "",
                "<img src=\"cid:a\"><img src=\"cid:b\">",
                {{"attachment1.bin", "image/png", "inline", "a", kPng},
                 {"b.png", "image/png", "inline", "b", "B"}}};
  return f;
}

}  // namespace

// Fixed order, with each call building its fixture afresh.
std::vector<EmlFixture> EmlFixtures() {
  return {FieldsTextOnly(), TransportHeadersHtml(), FullTree(), PlainWithInline(),
          EmptyMessage(),   NonAsciiText(),         RelatedOnly()};
}

}  // namespace testsupport
