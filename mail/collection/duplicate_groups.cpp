/*
 * Groups collected records that share an identity key built from the chosen fields, then marks one
 * record in each group as kept and the rest as duplicates. The key joins labelled, normalized
 * parts. The index maps each key to record positions in input order. The marking pass skips groups
 * with only one member and groups whose shared key carries no information.
 */
#include "mail/collection/duplicate_groups.h"

#include <cinttypes>
#include <cstdio>

#include "mail/collection/identity_text.h"

namespace brantic {
namespace {

// A unit separator ends each part, so values cannot run into the next label.
constexpr char kPartEnd = '\x1F';

void AppendPart(std::string& key, const char* label, const std::string& value) {
  key += label;
  key += value;
  key += kPartEnd;
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return text;
}

// The hash of two empty bodies, computed once. A record with this hash has no body to compare.
std::uint64_t EmptyBodyHash() {
  static const std::uint64_t hash = HashBodyText({}, {});
  return hash;
}

// Only the first member is checked, since all members share the key. A group that agrees only on
// empty fields, such as blank subjects and no sender, is not treated as a duplicate group.
bool CarriesInformation(const CollectedMessage& record, const IdentityKeyOptions& options) {
  return (options.useSubject && !NormalizeSubject(record.subject, options.stripReplyPrefixes).empty()) ||
         (options.useSender && !record.senderEmail.empty()) ||
         (options.useBody && record.bodyHash != EmptyBodyHash()) ||
         (options.useRecipients && !record.recipientKey.empty()) ||
         (options.useDate && record.deliveryTime != 0) ||
         (options.useAttachments && !record.attachmentKey.empty());
}

// Replaces the kept record when the later one wins under the rule; ties keep the earlier.
bool Replaces(const CollectedMessage& later, const CollectedMessage& kept, std::int32_t keepRule) {
  const auto laterTime = static_cast<std::int64_t>(later.deliveryTime);
  const auto keptTime = static_cast<std::int64_t>(kept.deliveryTime);
  // keepRule 1 keeps the earliest delivery time and 2 the latest. Any other value keeps the first
  // record in order. The comparison is strict, so a tie keeps the earlier record.
  if (keepRule == 1) return laterTime < keptTime;
  if (keepRule == 2) return laterTime > keptTime;
  return false;
}

}  // namespace

std::string BuildIdentityKey(const CollectedMessage& record, const IdentityKeyOptions& options) {
  std::string key;
  char number[32];
  if (options.useSubject) AppendPart(key, "S=", NormalizeSubject(record.subject, options.stripReplyPrefixes));
  if (options.useSender) AppendPart(key, "F=", AsciiLower(record.senderEmail));
  if (options.useBody) {
    // The body hash is written as sixteen zero-padded hex digits, so every hash has the same
    // width.
    std::snprintf(number, sizeof number, "%016" PRIx64, record.bodyHash);
    AppendPart(key, "B=", number);
  }
  if (options.useRecipients) AppendPart(key, "R=", record.recipientKey);
  if (options.useDate) {
    std::snprintf(number, sizeof number, "%" PRId64, static_cast<std::int64_t>(record.deliveryTime));
    AppendPart(key, "D=", number);
  }
  if (options.useAttachments) AppendPart(key, "A=", record.attachmentKey);
  return key;
}

IdentityKeyIndex IndexByIdentityKey(const std::vector<CollectedMessage>& records, const IdentityKeyOptions& options) {
  IdentityKeyIndex index;
  for (std::size_t i = 0; i < records.size(); ++i) {
    index[BuildIdentityKey(records[i], options)].push_back(static_cast<std::int32_t>(i));
  }
  return index;
}

DuplicateGroups MarkDuplicateGroups(const std::vector<CollectedMessage>& records, const IdentityKeyIndex& index,
                                    const IdentityKeyOptions& options) {
  DuplicateGroups groups;
  groups.status.assign(records.size(), kNotGrouped);
  groups.groupId.assign(records.size(), 0);
  groups.recordCount = static_cast<std::int32_t>(records.size());
  for (const auto& [key, members] : index) {
    // members.front() is the lowest record index, because IndexByIdentityKey appends positions in
    // order.
    if (members.size() < 2 || !CarriesInformation(records[members.front()], options)) continue;
    const std::uint64_t id = HashIdentityKey(key);
    std::int32_t kept = members.front();
    for (const std::int32_t member : members) {
      if (Replaces(records[member], records[kept], options.keepRule)) kept = member;
    }
    ++groups.groupCount;
    for (const std::int32_t member : members) {
      groups.groupId[member] = id;
      groups.status[member] = member == kept ? kKept : kDuplicate;
    }
    ++groups.keptCount;
    groups.duplicateCount += static_cast<std::int32_t>(members.size() - 1);
  }
  return groups;
}

DuplicateGroups GroupDuplicates(const std::vector<CollectedMessage>& records, const IdentityKeyOptions& options) {
  return MarkDuplicateGroups(records, IndexByIdentityKey(records, options), options);
}

}  // namespace brantic
