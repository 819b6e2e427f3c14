/*
 * Tests for building and formatting mail addresses. BuildAddress picks an address from the SMTP or
 * email fields and marks it notSmtp when it is not a plain address. FormatAddress quotes or
 * encodes the display name, and wraps a non-SMTP or unsafe address as a quoted local part at the
 * placeholder domain. FormatAddressList joins the formatted records and skips any empty ones.
 */
#include "mail/mime/mail_address.h"

#include <gtest/gtest.h>

#include <string>

#include "mail/mime/placeholder_domain.h"

namespace {

using brantic::BuildAddress;
using brantic::EmlAddress;
using brantic::FormatAddress;

// Wrapped addresses end with this domain.
const std::string kDomain(brantic::kPlaceholderMailDomain);

// A name containing a comma or quotes is quoted with its quotes escaped, and a non-ASCII name
// becomes an encoded word. A record that is blank after trimming formats to an empty string. CR
// and LF in an address become blanks, while a tab causes wrapping.
TEST(FormatAddress, DisplayAndAddressForms) {
  const struct {
    EmlAddress record;
    std::string text;
  } cases[] = {
      {{"Joe Bloggs", "joe@example.com", false}, "Joe Bloggs <joe@example.com>"},
      {{"", "joe@example.com", false}, "<joe@example.com>"},
      {{"Bloggs, Joe", "joe@example.com", false}, "\"Bloggs, Joe\" <joe@example.com>"},
      {{"Joe \"JB\" B", "", false}, "\"Joe \\\"JB\\\" B\" <>"},
      {{"J\xC3\xB6rg", "j@example.com", false}, "=?UTF-8?B?SsO2cmc=?= <j@example.com>"},
      {{"Joe", "", false}, "Joe <>"},
      {{" ", "\r\n", false}, ""},
      {{"", "/o=org/ou=group/cn=recipients/cn=user", false},
       "<\"/o=org/ou=group/cn=recipients/cn=user\"@" + kDomain + ">"},
      {{"Joe", "joe@example.com", true}, "Joe <\"joe@example.com\"@" + kDomain + ">"},
      {{"Joe", "joe\r\n@example.com", false}, "Joe <joe  @example.com>"},
      {{"Joe", "joe\t@example.com", false}, "Joe <\"joe\t@example.com\"@" + kDomain + ">"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatAddress(c.record), c.text) << c.text;
}

TEST(FormatAddress, AddressThatWouldAddRecipientsIsWrapped) {
  // The address would close the angle brackets and add a second recipient, so the whole text is
  // wrapped as a quoted local part.
  const EmlAddress record{"Joe", "joe@example.com>, mallory@example.net", false};
  EXPECT_EQ(FormatAddress(record),
            "Joe <\"joe@example.com>, mallory@example.net\"@" + kDomain + ">");
}

TEST(FormatAddressList, SkipsEmptyRecords) {
  // The record with no name and no address is dropped. A name with no address still gives "B <>".
  EXPECT_EQ(brantic::FormatAddressList({{"A", "a@x.org", false}, {"", "", false}, {"B", "", false}}),
            "A <a@x.org>, B <>");
  EXPECT_EQ(brantic::FormatAddressList({}), "");
}

TEST(BuildAddress, ChoosesBetweenSmtpAndEmailFields) {
  const struct {
    const char* name;
    const char* type;
    const char* email;
    const char* smtp;
    EmlAddress expected;
  } cases[] = {
      {" Joe ", "SMTP", "joe@old.example", "joe@example.com", {"Joe", "joe@example.com", false}},
      {"Joe", "SMTP", "joe@example.com", "", {"Joe", "joe@example.com", false}},
      {"Joe", "EX", "/o=org/ou=group/cn=recipients/cn=joe", "SMTP:joe@example.com",
       {"Joe", "joe@example.com", false}},
      {"Joe", "EX", "/o=org/ou=group/cn=recipients/cn=joe", "",
       {"Joe", "/o=org/ou=group/cn=recipients/cn=joe", true}},
      {"Joe", "EX", "joe@example.com", "", {"Joe", "joe@example.com", false}},
      {"Joe", "SMTP", "", "not an address", {"Joe", "not an address", true}},
      {"Joe", "SMTP", "@bad", "", {"Joe", "@bad", true}},
      {"Joe", "", "", "", {"Joe", "", false}},
  };
  for (const auto& c : cases) {
    const EmlAddress record = BuildAddress(c.name, c.type, c.email, c.smtp);
    EXPECT_EQ(record.name, c.expected.name) << c.email << "|" << c.smtp;
    EXPECT_EQ(record.address, c.expected.address) << c.email << "|" << c.smtp;
    EXPECT_EQ(record.notSmtp, c.expected.notSmtp) << c.email << "|" << c.smtp;
  }
}

TEST(AddressHelpers, NormalizePlainAndExchangeTests) {
  // Surrounding blanks, the "SMTP:" prefix and the blank after it are all removed.
  EXPECT_EQ(brantic::NormalizeAddress("  SMTP: joe@example.com "), "joe@example.com");
  // A prefix with nothing after it is left as it is.
  EXPECT_EQ(brantic::NormalizeAddress("smtp:"), "smtp:");
  EXPECT_TRUE(brantic::IsPlainAddress("a@b"));
  EXPECT_FALSE(brantic::IsPlainAddress("@b"));
  EXPECT_FALSE(brantic::IsPlainAddress("a@"));
  EXPECT_FALSE(brantic::IsPlainAddress("a b@c"));
  EXPECT_FALSE(brantic::IsPlainAddress(""));
  EXPECT_TRUE(brantic::IsExchangeDn("/O=ORG/CN=JOE"));
  // The distinguished-name test accepts a leading "/", "=" or "ex:" and rejects a "/" found later
  // in the text.
  EXPECT_TRUE(brantic::IsExchangeDn("=SMTP:x@y"));
  EXPECT_TRUE(brantic::IsExchangeDn("ex:/OU=admin"));
  EXPECT_FALSE(brantic::IsExchangeDn("x/o=y@z"));
  EXPECT_FALSE(brantic::IsExchangeDn(""));
}

TEST(SplitDisplayList, NameOnlyRecords) {
  // Empty items between semicolons are dropped and each name is trimmed.
  const auto records = brantic::SplitDisplayList("a; b;; c ;");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].name, "a");
  EXPECT_EQ(records[1].name, "b");
  EXPECT_EQ(records[2].name, "c");
  EXPECT_TRUE(records[2].address.empty());
  EXPECT_TRUE(brantic::SplitDisplayList("").empty());
}

}  // namespace
