// Identity keys and duplicate grouping over records made in place.
#include <gtest/gtest.h>

#include "mail/collection/duplicate_groups.h"
#include "mail/collection/identity_text.h"

namespace {

using brantic::CollectedMessage;
using brantic::DuplicateGroups;
using brantic::GroupDuplicates;
using brantic::IdentityKeyOptions;

// Every record gets the hash of two empty bodies, so all records share one body hash unless a test
// overrides it.
CollectedMessage Record(std::string subject, std::string sender = {}, uint64_t time = 0) {
  CollectedMessage record;
  record.subject = std::move(subject);
  record.senderEmail = std::move(sender);
  record.deliveryTime = time;
  record.bodyHash = brantic::HashBodyText({}, {});
  return record;
}

// Only the subject is used. strip decides whether reply and forward markers are removed.
IdentityKeyOptions SubjectOnly(bool strip = true) {
  IdentityKeyOptions options;
  options.useSubject = true;
  options.stripReplyPrefixes = strip;
  return options;
}

// Each enabled part is written as a letter, '=', its value and a 0x1F byte, in the order S, F, B,
// R, D, A. The subject is lowercased with spaces collapsed, the sender is lowercased, the body is
// 16 hex digits, and the date prints as signed, so the unsigned -5 gives "D=-5".
TEST(IdentityKey, PartsInFixedOrder) {
  CollectedMessage record = Record("Re:  Hi", "Bob@X.org", static_cast<uint64_t>(-5));
  record.bodyHash = 0xAB;
  record.recipientKey = "a;b";
  record.attachmentKey = "x.txt";
  IdentityKeyOptions all;
  all.useSubject = all.useSender = all.useBody = all.useRecipients = all.useDate = all.useAttachments = true;
  EXPECT_EQ(brantic::BuildIdentityKey(record, all),
            "S=re: hi\x1F" "F=bob@x.org\x1F" "B=00000000000000ab\x1F" "R=a;b\x1F" "D=-5\x1F" "A=x.txt\x1F");
  all.stripReplyPrefixes = true;
  all.useBody = false;
  all.useDate = false;
  // With stripping on, "Re:  Hi" reduces to "hi". Turning parts off removes them from the key
  // without reordering the rest.
  EXPECT_EQ(brantic::BuildIdentityKey(record, all), "S=hi\x1F" "F=bob@x.org\x1F" "R=a;b\x1F" "A=x.txt\x1F");
  EXPECT_EQ(brantic::BuildIdentityKey(record, IdentityKeyOptions{}), "");
}

// No records give empty vectors and every count zero.
TEST(DuplicateGroups, NoRecords) {
  const DuplicateGroups groups = GroupDuplicates({}, SubjectOnly());
  EXPECT_TRUE(groups.status.empty());
  EXPECT_TRUE(groups.groupId.empty());
  EXPECT_EQ(groups.recordCount + groups.groupCount + groups.keptCount + groups.duplicateCount, 0);
}

// Equal keys with nothing in their enabled parts are not grouped. Each record gets status 0 and
// group id 0, and recordCount still counts all three.
TEST(DuplicateGroups, KeysWithoutInformationFormNoGroup) {
  // Equal keys, but nothing in the enabled parts: all options off, empty bodies, empty subjects.
  const std::vector<CollectedMessage> records = {Record("", "a@b"), Record("", "c@d"), Record("", "e@f")};
  IdentityKeyOptions bodyOnly;
  bodyOnly.useBody = true;
  for (const IdentityKeyOptions& options : {IdentityKeyOptions{}, bodyOnly, SubjectOnly()}) {
    const DuplicateGroups groups = GroupDuplicates(records, options);
    EXPECT_EQ(groups.groupCount, 0);
    EXPECT_EQ(groups.status, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(groups.groupId, (std::vector<uint64_t>{0, 0, 0}));
    EXPECT_EQ(groups.recordCount, 3);
  }
}

// Stripping turns both subjects into "report", which forms one group. Without stripping they stay
// different. The sender comparison ignores case, so the first two records group with status 1
// (kept) and 2 (duplicate), and "Other" gets status 0.
TEST(DuplicateGroups, ReplyMarkersAndSenderCase) {
  const std::vector<CollectedMessage> records = {Record("Re: Report", "Ann@Example.org"),
                                                 Record("FW:  report ", "ann@example.ORG"), Record("Other")};
  EXPECT_EQ(GroupDuplicates(records, SubjectOnly(true)).groupCount, 1);
  EXPECT_EQ(GroupDuplicates(records, SubjectOnly(false)).groupCount, 0);
  IdentityKeyOptions sender;
  sender.useSender = true;
  const DuplicateGroups bySender = GroupDuplicates(records, sender);
  EXPECT_EQ(bySender.groupCount, 1);
  EXPECT_EQ(bySender.status, (std::vector<int32_t>{1, 2, 0}));
}

// Four "s" records form one group and "t" stays alone. Rule 0 keeps the first record in input
// order, rule 1 keeps the earliest time, and rule 2 keeps the latest. The unknown rule 7 behaves
// like rule 0.
TEST(DuplicateGroups, KeepRules) {
  const std::vector<CollectedMessage> records = {Record("s", "", 30), Record("t"), Record("s", "", 10),
                                                 Record("s", "", 30), Record("s", "", 10)};
  struct Case {
    int32_t rule;
    std::vector<int32_t> status;
  };
  const Case cases[] = {
      {0, {1, 0, 2, 2, 2}},
      {1, {2, 0, 1, 2, 2}},  // earliest; the tie at index 4 keeps index 2
      {2, {1, 0, 2, 2, 2}},  // latest; the tie at index 3 keeps index 0
      {7, {1, 0, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    IdentityKeyOptions options = SubjectOnly();
    options.keepRule = c.rule;
    const DuplicateGroups groups = GroupDuplicates(records, options);
    EXPECT_EQ(groups.status, c.status) << "rule " << c.rule;
    EXPECT_EQ(groups.groupCount, 1);
    EXPECT_EQ(groups.keptCount, 1);
    EXPECT_EQ(groups.duplicateCount, 3);
    // The group id is the hash of the group's identity key. It is set on every member, and the
    // ungrouped record gets 0.
    const uint64_t id = brantic::HashIdentityKey(brantic::BuildIdentityKey(records[0], options));
    EXPECT_EQ(groups.groupId, (std::vector<uint64_t>{id, 0, id, id, id}));
  }
}

TEST(DuplicateGroups, TimesCompareSigned) {
  // A time with the top bit set reads as negative and so is the earliest.
  const std::vector<CollectedMessage> records = {Record("s", "", 5), Record("s", "", 0x8000000000000000ULL)};
  IdentityKeyOptions options = SubjectOnly();
  options.keepRule = 1;
  // Record 1 is kept (1) and record 0 becomes its duplicate (2).
  EXPECT_EQ(GroupDuplicates(records, options).status, (std::vector<int32_t>{2, 1}));
}

}  // namespace
