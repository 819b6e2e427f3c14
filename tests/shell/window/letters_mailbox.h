// A small mailbox for the window tests that preview messages.
#pragma once

#include <string>
#include <vector>

#include "tools/pst_writer/mailbox_generator.h"

namespace xvfbtest {

// A mailbox of one folder, "Letters", whose messages have bodies and no attachments.
inline pstwriter::MailFolder Letters(const std::vector<std::string>& subjects) {
  pstwriter::MailFolder top;
  top.folders.resize(1);
  top.folders[0].name = "Letters";
  for (const std::string& subject : subjects) {
    pstwriter::MailMessage message;
    message.subject = subject;
    message.senderName = "Ann Lee";
    message.senderEmail = "ann@example.org";
    message.deliveryTime = 132'000'000'000'000'000ULL;
    message.bodyPlain = "The text of " + subject + ".";
    top.folders[0].messages.push_back(std::move(message));
  }
  return top;
}

}  // namespace xvfbtest
