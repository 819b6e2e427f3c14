/*
 * Checks the address parser against header text. ParseAddressList turns a header value into
 * records of name, address and notSmtp. SplitAddressList cuts a list at separators that lie
 * outside quotes, comments and angle brackets, and UnquoteString resolves quoted strings. The
 * round-trip tests pass records through FormatAddress or FormatAddressList and back through
 * ParseAddressList. They use a source seeded with 42, so every run sees the same 500 rounds.
 */
#include "mail/mime/address_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/mime/mail_address.h"
#include "mail/mime/placeholder_domain.h"
#include "tests/mail/mime/random_text.h"

namespace {

using brantic::EmlAddress;
using brantic::ParseAddress;
using brantic::ParseAddressList;

// One expected record; notSmtp is set for addresses that are not SMTP addresses, such as "/o="
// paths.
struct Expected {
  std::string name;
  std::string address;
  bool notSmtp;
};

// The size check stops the helper before it indexes past either vector, and the input is printed
// with every mismatch.
void ExpectRecords(const std::vector<EmlAddress>& records, const std::vector<Expected>& expected,
                   const std::string& input) {
  ASSERT_EQ(records.size(), expected.size()) << input;
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].name, expected[i].name) << input;
    EXPECT_EQ(records[i].address, expected[i].address) << input;
    EXPECT_EQ(records[i].notSmtp, expected[i].notSmtp) << input;
  }
}

// A group name and a source route are dropped, and a quoted "/o=" path at the placeholder domain
// is unwrapped and marked notSmtp. Adjacent encoded words are joined without a space, and a
// semicolon separates like a comma. Empty items vanish, a comment alone becomes the name, and a
// missing closing angle bracket is accepted.
TEST(ParseAddressList, CommonHeaderForms) {
  const struct {
    std::string value;
    std::vector<Expected> records;
  } cases[] = {
      {"Joe Bloggs <joe@example.com>", {{"Joe Bloggs", "joe@example.com", false}}},
      {"joe@example.com (Joe Bloggs)", {{"Joe Bloggs", "joe@example.com", false}}},
      {"\"Bloggs, Joe\" <joe@example.com>, ann@example.org",
       {{"Bloggs, Joe", "joe@example.com", false}, {"", "ann@example.org", false}}},
      {"Team: a@example.com, b@example.com;", {{"", "a@example.com", false}, {"", "b@example.com", false}}},
      {"<@relay.example.net:joe@example.com>", {{"", "joe@example.com", false}}},
      {"\"/o=org/cn=joe\"@" + std::string(brantic::kPlaceholderMailDomain), {{"", "/o=org/cn=joe", true}}},
      {"Joe <\"/o=org/cn=joe\"@PST.INVALID >", {{"Joe", "/o=org/cn=joe", true}}},
      {"/o=Org/ou=Admin/cn=Joe", {{"", "/o=Org/ou=Admin/cn=Joe", true}}},
      {"Joe", {{"Joe", "", false}}},
      {"=?utf-8?Q?J=C3=B6rg?= =?utf-8?B?QsO2cmc=?= <j@x.org>", {{"J\xC3\xB6rgB\xC3\xB6rg", "j@x.org", false}}},
      {"\"Joe \\\"JB\\\"\" <joe@x.org>; <b@x.org>", {{"Joe \"JB\"", "joe@x.org", false}, {"", "b@x.org", false}}},
      {"<a,b@x.org>, (only a comment), ,;", {{"", "a,b@x.org", false}, {"only a comment", "", false}}},
      {"Joe <joe@x.org", {{"Joe", "joe@x.org", false}}},
      {"", {}},
  };
  for (const auto& c : cases) ExpectRecords(ParseAddressList(c.value), c.records, c.value);
}

// A colon inside angle brackets starts no group, while "grp:" before j@k is removed.
TEST(SplitAddressList, QuotesCommentsAndAnglesProtectSeparators) {
  const std::vector<std::string> items =
      brantic::SplitAddressList("\"a, b\" <x@y>, (c; d) e@f ; <g:h@i>, grp: j@k;");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], "\"a, b\" <x@y>");
  EXPECT_EQ(items[1], "(c; d) e@f");
  EXPECT_EQ(items[2], "<g:h@i>");
  EXPECT_EQ(items[3], "j@k");
}

TEST(UnquoteString, EscapesAndNonQuotedText) {
  EXPECT_EQ(brantic::UnquoteString("\"a\\\"b\\\\c\""), "a\"b\\c");
  // A backslash right before the final quote is kept, and a lone quote is returned unchanged.
  EXPECT_EQ(brantic::UnquoteString("\"ends\\\""), "ends\\");
  EXPECT_EQ(brantic::UnquoteString("\""), "\"");
  EXPECT_EQ(brantic::UnquoteString("plain"), "plain");
  EXPECT_EQ(brantic::UnquoteString("\"\""), "");
}

TEST(AddressRoundTrip, FormatThenParseGivesTheRecordBack) {
  testsupport::RandomText random(42);
  const std::string nameSpecials = "\",:;<>@[]\\()";
  for (int round = 0; round < 500; ++round) {
    EmlAddress record;
    if (random.Chance(0.8)) {
      record.name = random.Sentence(random.Size(1, 4), 8);
      // At most one special character is put at a random place in the name, so quoting and
      // escaping must survive the round trip.
      if (random.Chance(0.3)) record.name.insert(random.Size(0, record.name.size()), 1, nameSpecials[random.Size(0, nameSpecials.size() - 1)]);
    }
    // Kind 2 leaves the address empty, so some records carry only a name; a record with neither is
    // skipped.
    const int kind = static_cast<int>(random.Size(0, 2));
    if (kind == 0) {
      record.address = random.AsciiWord(random.Size(1, 12)) + "@" + random.AsciiWord(random.Size(1, 10)) + ".org";
    } else if (kind == 1) {
      record.address = "/o=" + random.AsciiWord(4) + "/ou=" + random.AsciiWord(5) + "/cn=" + random.AsciiWord(6);
      record.notSmtp = true;
    }
    if (record.name.empty() && record.address.empty()) continue;
    const std::string text = brantic::FormatAddress(record);
    const std::vector<EmlAddress> parsed = ParseAddressList(text);
    SCOPED_TRACE(text);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].name, record.name);
    EXPECT_EQ(parsed[0].address, record.address);
    EXPECT_EQ(parsed[0].notSmtp, record.notSmtp);
  }
}

// A name with a comma, a name-only record and a non-SMTP path keep both their values and their
// order through one formatted list.
TEST(AddressRoundTrip, ListsKeepTheirOrder) {
  const std::vector<EmlAddress> records = {{"Doe, Jane", "jane@example.com", false},
                                           {"J\xC3\xB6rg", "", false},
                                           {"", "/o=org/cn=x", true},
                                           {"Ann", "ann@example.org", false}};
  const std::vector<EmlAddress> parsed = ParseAddressList(brantic::FormatAddressList(records));
  ExpectRecords(parsed, {{"Doe, Jane", "jane@example.com", false}, {"J\xC3\xB6rg", "", false},
                         {"", "/o=org/cn=x", true}, {"Ann", "ann@example.org", false}}, "list");
}

}  // namespace
