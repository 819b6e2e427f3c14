#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "emlconv/eml_convert.h"
#include "emlconv/eml_loading.h"
#include "emlconv/eml_reading.h"
#include "emlconv/letter_render.h"
#include "emlconv/mime_message.h"
#include "mail/eml/eml_writer.h"
#include "mail/helpers/html_text.h"
#include "mail/mime/base64.h"
#include "platform/text.h"
#include "tests/support/bidi_names.h"
#include "tests/support/scratch_folder.h"

namespace {
using namespace quillfen;

// A From header and how the letters show it: on the library and repair roads from the
// parsed mailboxes, on the tolerant road as written with its encoded words decoded.
struct SenderCase {
  std::string from;
  std::string shown;
  std::string shownAsWritten;
};

const SenderCase kForgedSenders[] = {
    // A quoted name that holds an address is a name; the real address stands beside it.
    {"\"Payroll <payroll@company.test>\" <attacker@evil.test>", "\"Payroll <payroll@company.test>\" <attacker@evil.test>",
     "\"Payroll <payroll@company.test>\" <attacker@evil.test>"},
    {"\"Less < than\" <l@l.test>", "\"Less < than\" <l@l.test>", "\"Less < than\" <l@l.test>"},
    {"\"More > than\" <m@m.test>", "More > than <m@m.test>", "\"More > than\" <m@m.test>"},
    {"\"payroll@company.test\" <attacker@evil.test>", "payroll@company.test <attacker@evil.test>",
     "\"payroll@company.test\" <attacker@evil.test>"},
    // Escaped quotes keep the quoted string open.
    {"\"Pay \\\"roll\\\" <p@company.test>\" <attacker@evil.test>", "\"Pay \\\"roll\\\" <p@company.test>\" <attacker@evil.test>",
     "\"Pay \\\"roll\\\" <p@company.test>\" <attacker@evil.test>"},
    {"\"a\\\" <p@company.test>\" <attacker@evil.test>", "\"a\\\" <p@company.test>\" <attacker@evil.test>",
     "\"a\\\" <p@company.test>\" <attacker@evil.test>"},
    // Comments hold no address; a trailing one names a bare address.
    {"attacker@evil.test (Payroll <payroll@company.test>)", "\"Payroll <payroll@company.test>\" <attacker@evil.test>",
     "attacker@evil.test (Payroll <payroll@company.test>)"},
    {"(Payroll <payroll@company.test>) <attacker@evil.test>", "<attacker@evil.test>",
     "(Payroll <payroll@company.test>) <attacker@evil.test>"},
    // An encoded word that decodes to "Payroll <payroll@company.test>".
    {"=?utf-8?b?UGF5cm9sbCA8cGF5cm9sbEBjb21wYW55LnRlc3Q+?= <attacker@evil.test>",
     "\"Payroll <payroll@company.test>\" <attacker@evil.test>", "\"Payroll <payroll@company.test>\" <attacker@evil.test>"},
    // A comment after the bracket is no address.
    {"Payroll <payroll@company.test> (evil)", "Payroll <payroll@company.test>",
     "Payroll <payroll@company.test> (evil)"},
    // A quoted comma and angle bracket split nothing.
    {"\"Smith, Ann <ann@company.test>\" <attacker@evil.test>, bob@x.test",
     "\"Smith, Ann <ann@company.test>\" <attacker@evil.test>, <bob@x.test>",
     "\"Smith, Ann <ann@company.test>\" <attacker@evil.test>, bob@x.test"},
};

// Addresses written one after another without a comma: the MIME library refuses them, so
// that the clean message is repaired too.
const SenderCase kUnseparatedAddresses[] = {
    {"Payroll <payroll@company.test> <attacker@evil.test>", "Payroll <payroll@company.test>, <attacker@evil.test>",
     "Payroll <payroll@company.test> <attacker@evil.test>"},
    {"Payroll <payroll@company.test> attacker@evil.test", "Payroll <payroll@company.test>, <attacker@evil.test>",
     "Payroll <payroll@company.test> attacker@evil.test"},
    {"<payroll@company.test> (Payroll) <attacker@evil.test>, b@x.test",
     "<payroll@company.test>, <attacker@evil.test>, <b@x.test>",
     "<payroll@company.test> (Payroll) <attacker@evil.test>, b@x.test"},
    {"\"Pay, roll\" <payroll@company.test> <attacker@evil.test> <third@evil.test>",
     "\"Pay, roll\" <payroll@company.test>, <attacker@evil.test>, <third@evil.test>",
     "\"Pay, roll\" <payroll@company.test> <attacker@evil.test> <third@evil.test>"},
};

// The same sender on each road: a clean message, one the repair fixes (its Message-ID), and
// one neither helps (raw 8-bit text in its Subject).
std::string CleanMessage(const std::string& from) { return "From: " + from + "\nSubject: s\n\nbody\n"; }
std::string RepairedMessage(const std::string& from) {
  return "From: " + from + "\nMessage-ID: not-an-id\nSubject: s\n\nbody\n";
}
std::string TolerantMessage(const std::string& from) {
  return "From: " + from +
         "\nSubject: r\xE9sum\xE9\nDate: sometime\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
         "--b\nContent-Type: text/plain\n\nbody\n--b--\n";
}

EmlContent ReadOnItsRoad(const std::string& text) {
  EmlContent content;
  EXPECT_TRUE(ReadEmlText(text, content));
  return content;
}

TEST(ForgedSenders, TheRealAddressIsShownOnEveryRoad) {
  for (const SenderCase& sender : kForgedSenders) {
    SCOPED_TRACE(sender.from);
    const EmlContent clean = ReadOnItsRoad(CleanMessage(sender.from));
    EXPECT_EQ(clean.road, EmlRoad::kClean);
    EXPECT_EQ(clean.from, sender.shown);
    const EmlContent repaired = ReadOnItsRoad(RepairedMessage(sender.from));
    EXPECT_EQ(repaired.road, EmlRoad::kRepaired);
    EXPECT_EQ(repaired.from, sender.shown);
    const EmlContent tolerant = ReadOnItsRoad(TolerantMessage(sender.from));
    EXPECT_EQ(tolerant.road, EmlRoad::kTolerant);
    EXPECT_EQ(tolerant.from, sender.shownAsWritten);
  }
}

TEST(ForgedSenders, EveryAddressIsShownOnEveryRoad) {
  const testsupport::ScratchFolder folder;
  for (const SenderCase& sender : kUnseparatedAddresses) {
    SCOPED_TRACE(sender.from);
    const EmlContent clean = ReadOnItsRoad(CleanMessage(sender.from));
    EXPECT_EQ(clean.road, EmlRoad::kRepaired);
    EXPECT_EQ(clean.from, sender.shown);
    EXPECT_EQ(ReadOnItsRoad(RepairedMessage(sender.from)).from, sender.shown);
    EXPECT_EQ(ReadOnItsRoad(TolerantMessage(sender.from)).from, sender.shownAsWritten);
    MimeMessage message;
    std::string error;
    EmlRoad road = EmlRoad::kClean;
    ASSERT_TRUE(LoadEmlText(CleanMessage(sender.from), message, error, road)) << error;
    EXPECT_NE(RenderHeaderTable(message).find("<td>" + HtmlEscape(sender.shown) + "</td>"), std::string::npos);
    const std::filesystem::path eml = folder.path() / "m.eml";
    std::ofstream(eml, std::ios::binary) << CleanMessage(sender.from);
    wchar_t buffer[512] = {};
    ASSERT_TRUE(GetEmlSender(eml.wstring().c_str(), buffer, 512));
    EXPECT_EQ(platform::WideToUtf8(buffer), sender.shown);
  }
}

TEST(ForgedSenders, TheLetterAndTheSenderLookupShowTheRealAddress) {
  const testsupport::ScratchFolder folder;
  for (const SenderCase& sender : kForgedSenders) {
    SCOPED_TRACE(sender.from);
    MimeMessage message;
    std::string error;
    ASSERT_TRUE(ParseEml(CleanMessage(sender.from), message, error)) << error;
    EXPECT_NE(RenderHeaderTable(message).find("<td>" + HtmlEscape(sender.shown) + "</td>"), std::string::npos);
    for (const std::string& text : {CleanMessage(sender.from), RepairedMessage(sender.from)}) {
      const std::filesystem::path eml = folder.path() / "m.eml";
      std::ofstream(eml, std::ios::binary) << text;
      wchar_t buffer[512] = {};
      ASSERT_TRUE(GetEmlSender(eml.wstring().c_str(), buffer, 512));
      EXPECT_EQ(platform::WideToUtf8(buffer), sender.shown);
    }
  }
}

// A From header whose name holds bidirectional controls, raw in quotes and as an encoded word.
std::vector<std::string> BidiSenders(const testsupport::BidiNameCase& name) {
  return {"\"" + name.name + "\" <payroll@company.test>",
          "=?utf-8?b?" + brantic::Base64Encode(name.name) + "?= <payroll@company.test>"};
}

// The shown sender keeps the name's text and the real address, and no control that could
// reorder them.
void ExpectPlainSender(const std::string& shown, const testsupport::BidiNameCase& name) {
  EXPECT_FALSE(testsupport::HoldsBidiControl(shown)) << shown;
  EXPECT_NE(shown.find(name.shown), std::string::npos) << shown;
  EXPECT_NE(shown.find("<payroll@company.test>"), std::string::npos) << shown;
}
// The same in a letter's HTML.
void ExpectPlainSenderInHtml(const std::string& html, const testsupport::BidiNameCase& name) {
  EXPECT_FALSE(testsupport::HoldsBidiControl(html)) << html;
  EXPECT_NE(html.find(HtmlEscape(name.shown)), std::string::npos) << html;
  EXPECT_NE(html.find(HtmlEscape("<payroll@company.test>")), std::string::npos) << html;
}

TEST(ForgedSenders, NoNameReordersTheAddressOnAnyRoad) {
  const testsupport::ScratchFolder folder;
  for (const testsupport::BidiNameCase& name : testsupport::BidiNameCases()) {
    for (const std::string& from : BidiSenders(name)) {
      SCOPED_TRACE(from);
      for (const std::string& text : {CleanMessage(from), RepairedMessage(from), TolerantMessage(from)}) {
        ExpectPlainSender(ReadOnItsRoad(text).from, name);
      }
      MimeMessage message;
      std::string error;
      ASSERT_TRUE(ParseEml(CleanMessage(from), message, error)) << error;
      ExpectPlainSenderInHtml(RenderHeaderTable(message), name);
      const std::filesystem::path eml = folder.path() / "m.eml";
      std::ofstream(eml, std::ios::binary) << CleanMessage(from);
      wchar_t buffer[512] = {};
      ASSERT_TRUE(GetEmlSender(eml.wstring().c_str(), buffer, 512));
      ExpectPlainSender(platform::WideToUtf8(buffer), name);
    }
  }
}

// The letter of a stored message: its sender's and recipients' names come from the store.
TEST(ForgedSenders, NoStoredNameReordersTheAddressInTheLetter) {
  for (const testsupport::BidiNameCase& name : testsupport::BidiNameCases()) {
    SCOPED_TRACE(name.name);
    brantic::PstMessage stored;
    stored.subject = "s";
    stored.senderName = name.name;
    stored.senderAddressType = "SMTP";
    stored.senderEmailAddress = "payroll@company.test";
    stored.displayTo = name.name;
    std::string eml;
    std::string error;
    brantic::EmlBuildStats stats;
    ASSERT_TRUE(brantic::BuildEml(stored, {}, eml, stats, error));
    MimeMessage message;
    ASSERT_TRUE(ParseEml(eml, message, error)) << error;
    ExpectPlainSenderInHtml(RenderHeaderTable(message), name);
  }
}

}  // namespace
