#include "emlconv/mime_message.h"

#include <gmime/gmime.h>

#include <mutex>

#include "emlconv/strictness_gate.h"

namespace quillfen {
namespace {

void InitGMimeOnce() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

void CollectWarning(gint64 /*offset*/, GMimeParserWarning code, const gchar* item, gpointer user) {
  auto* warnings = static_cast<std::vector<ParserWarning>*>(user);
  if (warnings->size() < 1000) warnings->push_back({static_cast<int>(code), item != nullptr ? item : ""});
}

GMimeMessage* ConstructMessage(std::string_view text, std::vector<ParserWarning>& warnings) {
  GMimeParserOptions* options = g_mime_parser_options_new();
  g_mime_parser_options_set_warning_callback(options, CollectWarning, &warnings);
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(text.data(), text.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
  GMimeMessage* message = g_mime_parser_construct_message(parser, options);
  g_object_unref(parser);
  g_object_unref(stream);
  g_mime_parser_options_free(options);
  return message;
}

InternetAddressList* AddressList(GMimeMessage* message, AddressField field) {
  switch (field) {
    case AddressField::kFrom: return g_mime_message_get_from(message);
    case AddressField::kTo: return g_mime_message_get_to(message);
    case AddressField::kCc: return g_mime_message_get_cc(message);
  }
  return nullptr;
}

}  // namespace

MimeMessage::~MimeMessage() { Reset(); }

void MimeMessage::Reset() {
  if (message_ != nullptr) g_object_unref(message_);
  message_ = nullptr;
}

bool MimeMessage::Parse(std::string_view text, std::string& error) {
  InitGMimeOnce();
  Reset();
  std::vector<ParserWarning> warnings;
  GMimeMessage* parsed = ConstructMessage(text, warnings);
  if (parsed == nullptr) {
    error = "The MIME parser found no message.";
    return false;
  }
  error = CheckStrictness(parsed, warnings);
  if (!error.empty()) {
    g_object_unref(parsed);
    return false;
  }
  message_ = parsed;
  return true;
}

std::vector<Mailbox> MimeMessage::Mailboxes(AddressField field) const {
  std::vector<Mailbox> mailboxes;
  if (message_ == nullptr) return mailboxes;
  InternetAddressList* list = AddressList(message_, field);
  const int count = list != nullptr ? internet_address_list_length(list) : 0;
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (!INTERNET_ADDRESS_IS_MAILBOX(address)) continue;
    const char* name = internet_address_get_name(address);
    const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
    mailboxes.push_back({name != nullptr ? name : "", addr != nullptr ? addr : ""});
  }
  return mailboxes;
}

std::string MimeMessage::Subject() const {
  const char* subject = message_ != nullptr ? g_mime_message_get_subject(message_) : nullptr;
  return subject != nullptr ? subject : "";
}

std::optional<EmlDate> MimeMessage::Date() const {
  GDateTime* date = message_ != nullptr ? g_mime_message_get_date(message_) : nullptr;
  if (date == nullptr) return std::nullopt;
  return EmlDate{g_date_time_to_unix(date), static_cast<int>(g_date_time_get_utc_offset(date) / G_TIME_SPAN_SECOND)};
}

}  // namespace quillfen
