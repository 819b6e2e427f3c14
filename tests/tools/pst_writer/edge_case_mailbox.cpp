/*
 * Builds a mailbox description in memory that covers many edge cases, for the writer tests to
 * write and compare against. Note gives every message the same sender and recipient list and a
 * time that depends on its `hour` argument. File gives every attachment deterministic bytes from
 * PatternBytes. FindFolder looks up a subfolder of the result by its chain of names.
 */
#include "tests/tools/pst_writer/edge_case_mailbox.h"

namespace pstwriter::testing {
namespace {

// This is the base value for every submit time below.
constexpr uint64_t kMarch2021 = 132590000000000000ull;

MailMessage Note(const std::string& subject, uint64_t hour) {
  MailMessage message;
  message.subject = subject;
  message.senderName = "Ana Sánchez";
  message.senderEmail = "ana@example.com";
  // Two recipients are To and one is Cc, so only the first two appear in a joined list of To
  // names.
  message.recipients = {{"Bob Brown", "bob@example.org", kRecipientTo},
                        {"Chloé Ünal", "chloe@example.org", kRecipientTo},
                        {"Dan Cc", "dan@example.org", kRecipientCc}};
  // Each `hour` step adds 36,000,000,000, and delivery follows 600,000,000 later, a sixtieth of
  // one step.
  message.submitTime = kMarch2021 + hour * 36000000000ull;
  message.deliveryTime = message.submitTime + 600000000ull;
  return message;
}

MailAttachment File(const std::string& name, size_t size, uint8_t salt) {
  MailAttachment attachment;
  attachment.fileName = name;
  attachment.mimeType = "application/octet-stream";
  // The salt makes attachments of equal size differ, but equal size and salt always give identical
  // bytes.
  attachment.data = PatternBytes(size, salt);
  return attachment;
}

}  // namespace

Bytes PatternBytes(size_t size, uint8_t salt) {
  Bytes data(size);
  // The state is a linear congruential generator seeded by the salt, and each output byte is the
  // top byte of the next state. Because the seed depends only on the salt, a longer run starts
  // with the bytes of a shorter one.
  uint32_t state = 0x9E3779B9u ^ salt;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    data[i] = static_cast<uint8_t>(state >> 24);
  }
  return data;
}

MailFolder EdgeCaseMailbox() {
  MailFolder top;
  MailMessage atTop = Note("At the top", 1);
  atTop.bodyPlain = "A message right in the top of the folders.";
  atTop.read = true;
  top.messages.push_back(atTop);

  MailFolder inbox{"Inbox", {}, {}};
  MailMessage html = Note("HTML with an inline picture", 2);
  // The cid in the img tag matches logo.contentId below.
  html.bodyHtml = "<html><body><p>Hello <b>world</b></p><img src=\"cid:logo@example.com\"></body></html>";
  MailAttachment logo = File("logo.png", 700, 1);
  logo.contentId = "logo@example.com";
  logo.mimeType = "image/png";
  html.attachments = {logo, File("Отчёт за март.pdf", 20000, 2)};
  inbox.messages.push_back(html);

  MailMessage nameless = Note("Nameless attachment", 3);
  nameless.bodyPlain = "The attachment below has no name.\r\nSecond line: 日本語のテキスト";
  // This attachment's file name is empty.
  nameless.attachments = {File("", 333, 3)};
  inbox.messages.push_back(nameless);

  MailMessage forward = Note("Fwd: with an attached message", 4);
  forward.bodyPlain = "See the attached message.";
  MailMessage inner = Note("The attached message", 0);
  inner.bodyPlain = "Inner body";
  inner.attachments = {File("inner report.txt", 5000, 4)};
  // This attachment carries only an embedded message, with no data of its own.
  MailAttachment attached;
  attached.embedded.push_back(inner);
  forward.attachments = {attached, File("beside.bin", 12, 5)};
  inbox.messages.push_back(forward);

  MailMessage large = Note("Large attachments", 5);
  large.bodyPlain = "Two large files.";
  // The second file is 9u << 20 = 9,437,184 bytes.
  large.attachments = {File("hundred.bin", 100000, 6), File("nine megabytes.bin", 9u << 20, 7)};
  inbox.messages.push_back(large);

  MailMessage many = Note("Four hundred attachments", 9);  // more subnodes than one block lists
  many.bodyPlain = "Many small files.";
  // The sizes cycle through 10 to 16 with one salt, so many of these attachments have identical
  // bytes.
  for (int i = 0; i < 400; ++i) many.attachments.push_back(File("small" + std::to_string(i) + ".txt", 10 + i % 7, 10));
  inbox.messages.push_back(many);

  MailMessage bare = Note("", 6);  // no subject, no body
  bare.recipients.clear();
  inbox.messages.push_back(bare);

  MailMessage longSubject = Note(std::string(2000, 'S'), 7);
  longSubject.bodyPlain = std::string(10000, 'b');
  inbox.messages.push_back(longSubject);

  // Rows use hours 10 to 469, every even row is marked read, and rows 0, 50 … 450 get one
  // attachment each, ten in all.
  MailFolder busy{"Sub ✓ 多い", {}, {}};
  for (int i = 0; i < 460; ++i) {
    MailMessage row = Note("Row " + std::to_string(i), 10 + i);
    row.bodyPlain = "Body of row " + std::to_string(i);
    row.read = i % 2 == 0;
    if (i % 50 == 0) row.attachments = {File("row" + std::to_string(i) + ".dat", 64 + i, 8)};
    busy.messages.push_back(row);
  }
  inbox.folders.push_back(busy);
  top.folders.push_back(inbox);

  MailFolder calendar{"Календарь", {}, {}};
  MailMessage meeting = Note("Planning meeting", 8);
  meeting.messageClass = "IPM.Appointment";
  // The appointment starts 24 hour steps after submission and lasts one step.
  meeting.appointmentStart = meeting.submitTime + 864000000000ull;
  meeting.appointmentEnd = meeting.appointmentStart + 36000000000ull;
  meeting.attachments = {File("agenda.txt", 900, 9)};
  calendar.messages.push_back(meeting);
  top.folders.push_back(calendar);

  top.folders.push_back({"Empty", {}, {}});
  return top;
}

// An empty path returns top itself. If two children share a name, the last one wins, because the
// scan goes on past the first match.
const MailFolder* FindFolder(const MailFolder& top, const std::vector<std::string>& path) {
  const MailFolder* folder = &top;
  for (const std::string& name : path) {
    const MailFolder* next = nullptr;
    for (const MailFolder& child : folder->folders) {
      if (child.name == name) next = &child;
    }
    if (next == nullptr) return nullptr;
    folder = next;
  }
  return folder;
}

}  // namespace pstwriter::testing
