// Grouping collected messages that are copies of one another by an identity key built from
// the parts the caller chooses, keeping one record of each group.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "mail/collection/collected_message.h"

namespace brantic {

struct IdentityKeyOptions {
  bool useSubject = false;
  bool useSender = false;
  bool useBody = false;
  bool useRecipients = false;
  bool useDate = false;
  bool useAttachments = false;
  bool stripReplyPrefixes = false;
  // 0 keeps the first record of a group, 1 the earliest delivery time, 2 the latest; other values act as 0.
  std::int32_t keepRule = 0;
};

enum DuplicateStatus : std::int32_t { kNotGrouped = 0, kKept = 1, kDuplicate = 2 };

struct DuplicateGroups {
  std::vector<std::int32_t> status;    // DuplicateStatus per record
  std::vector<std::uint64_t> groupId;  // the key's hash for grouped records, else 0
  std::int32_t recordCount = 0;
  std::int32_t groupCount = 0;
  std::int32_t keptCount = 0;
  std::int32_t duplicateCount = 0;
};

// Identity key -> ascending indices of the records that have it.
using IdentityKeyIndex = std::unordered_map<std::string, std::vector<std::int32_t>>;

// The enabled parts in a fixed order, each as "X=" label, value and the byte 0x1F.
std::string BuildIdentityKey(const CollectedMessage& record, const IdentityKeyOptions& options);
IdentityKeyIndex IndexByIdentityKey(const std::vector<CollectedMessage>& records, const IdentityKeyOptions& options);
// Groups of two or more records whose first record carries information in an enabled part.
DuplicateGroups MarkDuplicateGroups(const std::vector<CollectedMessage>& records, const IdentityKeyIndex& index,
                                    const IdentityKeyOptions& options);
DuplicateGroups GroupDuplicates(const std::vector<CollectedMessage>& records, const IdentityKeyOptions& options);

}  // namespace brantic
