/*
 * Builds a fixed mailbox of e-mail messages with pstwriter and writes it as a PST. Addressed gives
 * every message the same sender and four recipients. It derives the headers and identifiers from
 * the subject and four times from a minute offset. RtfHtmlOnly, WithOleObject and ShapedMailbox
 * then add bodies, attachments, classes and flags. ShapedMailbox nests the messages in an Inbox
 * under an unnamed top folder, which WriteShapedEmailMailbox hands to WriteMailboxFile.
 */
#include "tests/mail/support/shaped_email_mailbox.h"

#include <string>

#include "tests/mail/rtf/compressed_rtf_builder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace testsupport {
namespace {

constexpr uint64_t kJan2024 = 133485408000000000ull;
constexpr uint64_t kMinute = 600000000ull;

pstwriter::MailMessage Addressed(const std::string& subject, uint64_t minutes) {
  pstwriter::MailMessage message;
  message.subject = subject;
  message.senderName = "Ann Sender";
  message.senderEmail = "/o=Example/ou=First/cn=Recipients/cn=ann";
  message.senderAddressType = "EX";
  message.senderSmtpAddress = "ann@example.com";
  message.sentRepresenting = {"Boss Person", "boss@example.com", "SMTP", "boss@example.com"};
  message.recipients = {
      {"Bob To", "bob@example.org", pstwriter::kRecipientTo, "SMTP", "bob@example.org", "Bob (Sales)"},
      {"Dan Ex", "/o=Example/ou=First/cn=Recipients/cn=dan", pstwriter::kRecipientTo, "EX", "dan@example.com"},
      {"Cid Cc", "cid@example.org", pstwriter::kRecipientCc, "SMTP", "cid@example.org"},
      {"Eve Bcc", "/o=Example/ou=First/cn=Recipients/cn=eve", pstwriter::kRecipientBcc, "EX", ""},
  };
  // The header block ends with an empty line, so the text closes on CR LF CR LF.
  message.transportHeaders = "Received: from mx.example.org\r\nMessage-ID: <" + subject +
                             "@example.org>\r\nSubject: " + subject + "\r\n\r\n";
  message.internetMessageId = "<" + subject + "@example.org>";
  message.inReplyTo = "<parent-" + subject + "@example.org>";
  message.references = "<root@example.org> <parent-" + subject + "@example.org>";
  message.replyToNames = "Reply Desk";
  message.replyToEntries = std::string("\x00\x00\x00\x00\x81\x2b\xa4\xbe\xa3\xc1\x10\x1a\xff", 13) + subject;
  message.conversationTopic = "Topic of " + subject;
  // A header block (reserved byte, time, GUID) and one child block of the subject's letters.
  message.conversationIndex = std::string("\x01\xd9\x00\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0\xd0\xe0"
                                          "\xf0\x01\x02\x03\x04",
                                          22) +
                              (subject + "-----").substr(0, 5);
  // Each message gets four strictly increasing times: delivery is 3 minutes and 7 units after
  // submission, creation 5 minutes and 11 units later, modification 7 minutes and 13 units after
  // that. Each message in this file has its own minute offset, so no two messages share a time.
  message.submitTime = kJan2024 + minutes * kMinute + 1234567;
  message.deliveryTime = message.submitTime + 3 * kMinute + 7;
  message.creationTime = message.deliveryTime + 5 * kMinute + 11;
  message.modificationTime = message.creationTime + 7 * kMinute + 13;
  message.importance = 2;
  message.sensitivity = 3;
  // Odd offsets give unread messages: "rtf-html" (1) is unread, "rtf-plain" (2) is read.
  message.read = minutes % 2 == 0;
  message.flags = 0x22;  // unmodified, from me
  return message;
}

pstwriter::MailMessage RtfHtmlOnly(const std::string& subject, uint64_t minutes) {
  pstwriter::MailMessage message = Addressed(subject, minutes);
  // No plain or HTML body is set, so this RTF, whose htmltag groups wrap kNewsletterHtml, is the
  // message's only body.
  message.bodyRtfCompressed = testsupport::LiteralCompressedRtfProperty(
      "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 {\\*\\htmltag <html><body><p>}Newsletter "
      "text{\\*\\htmltag </p></body></html>}}");
  return message;
}

// A subject stored without a marker, a completed follow-up flag, an OLE object shown in the
// RTF body and a picture rendered after it.
pstwriter::MailMessage WithOleObject(pstwriter::MailMessage message) {
  message.subjectMarker = 0;
  message.flagStatus = 1;
  message.flagCompleteTime = message.modificationTime + kMinute;
  // The double space marks where the object sits: "see the object " is 15 characters, the object's
  // renderingPosition, and the RTF puts \objattph at that point.
  message.bodyPlain = "see the object  here";
  message.bodyRtfCompressed =
      testsupport::LiteralCompressedRtfProperty("{\\rtf1\\ansi\\fromtext see the object \\objattph  here\\par}");
  pstwriter::MailAttachment object;
  object.fileName = "picture.bmp";
  object.method = 6;
  object.renderingPosition = 15;
  const std::string storage = std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\x00\x00", 10) + "object storage";
  object.data.assign(storage.begin(), storage.end());
  message.attachments.push_back(std::move(object));
  pstwriter::MailAttachment picture;
  picture.fileName = "after.png";
  // Position 21 lies past the 20 characters of bodyPlain, so the picture comes after all the text.
  picture.renderingPosition = 21;
  picture.data = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  message.attachments.push_back(std::move(picture));
  return message;
}

pstwriter::MailFolder ShapedMailbox() {
  pstwriter::MailFolder inbox;
  inbox.name = "Inbox";
  // Minute offsets 1 to 9 are each used once; the attached message takes 6, and the appointment
  // takes 7 although it is added last.
  inbox.messages.push_back(RtfHtmlOnly("rtf-html", 1));
  pstwriter::MailMessage plainRtf = Addressed("rtf-plain", 2);
  plainRtf.bodyRtfCompressed =
      testsupport::LiteralCompressedRtfProperty("{\\rtf1\\ansi\\fromtext Synchronization log\\par line two\\par}");
  inbox.messages.push_back(plainRtf);
  pstwriter::MailMessage html = Addressed("html", 3);
  html.bodyHtml = "<html><body><b>bold</b></body></html>";
  html.bodyPlain = "bold";
  inbox.messages.push_back(html);
  pstwriter::MailMessage plain = Addressed("plain", 4);
  plain.bodyPlain = "just text\r\nsecond line";
  inbox.messages.push_back(plain);
  pstwriter::MailMessage carrier = Addressed("carrier", 5);
  carrier.bodyPlain = "see the attached message";
  pstwriter::MailAttachment attached;
  // This attachment carries a whole message instead of file data, an RTF-only one built like
  // "rtf-html".
  attached.embedded.push_back(RtfHtmlOnly("attached-rtf", 6));
  carrier.attachments.push_back(std::move(attached));
  inbox.messages.push_back(std::move(carrier));
  pstwriter::MailMessage report = Addressed("RE: report", 8);
  report.messageClass = "REPORT.IPM.Note.NDR";
  report.subjectMarker = 5;
  report.bodyPlain = "the message could not be delivered";
  report.flagStatus = 2;
  report.followupIcon = 6;
  inbox.messages.push_back(report);
  inbox.messages.push_back(WithOleObject(Addressed("ole", 9)));
  pstwriter::MailMessage meeting = Addressed("meeting", 7);
  meeting.messageClass = "IPM.Appointment";
  meeting.appointmentStart = kJan2024;
  meeting.appointmentEnd = kJan2024 + 60 * kMinute;
  inbox.messages.push_back(meeting);
  // The returned folder is a nameless root whose only child is the Inbox.
  pstwriter::MailFolder top;
  top.folders.push_back(std::move(inbox));
  return top;
}

}  // namespace

void WriteShapedEmailMailbox(const std::filesystem::path& path) {
  // The store key comes from the same seed on every call.
  pstwriter::WriteMailboxFile(path, ShapedMailbox(), pstwriter::StoreKeyFromSeed(42));
}

}  // namespace testsupport
