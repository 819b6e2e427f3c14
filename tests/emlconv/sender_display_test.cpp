#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "emlconv/eml_convert.h"
#include "emlconv/eml_loading.h"
#include "emlconv/eml_reading.h"
#include "emlconv/letter_render.h"
#include "emlconv/mime_message.h"
#include "mail/helpers/html_text.h"
#include "platform/text.h"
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
    // A quoted comma and angle bracket split nothing.
    {"\"Smith, Ann <ann@company.test>\" <attacker@evil.test>, bob@x.test",
     "\"Smith, Ann <ann@company.test>\" <attacker@evil.test>, <bob@x.test>",
     "\"Smith, Ann <ann@company.test>\" <attacker@evil.test>, bob@x.test"},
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

}  // namespace
