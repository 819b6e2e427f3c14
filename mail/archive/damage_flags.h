// Damage flags: one 32-bit set shared by message rows and full message records.
#pragma once

#include <cstdint>

namespace brantic {

// An attachment had a name but no data, or nothing of its data could be read.
inline constexpr uint32_t kDamageAttachmentWithoutData = 0x0008;
// An attachment's data came back short and was filled up with zeros.
inline constexpr uint32_t kDamageZeroFilled = 0x0010;
// No subject, sender, recipients, size or date.
inline constexpr uint32_t kDamageEmptyRow = 0x0020;
// libpff reported the file corrupted at open.
inline constexpr uint32_t kDamageFileCorrupted = 0x0080;
// A folder table was damaged; no routine sets it.
inline constexpr uint32_t kDamageFolderTable = 0x0100;
// A table was found but its rows were not; set with kDamageRecipientsLost.
inline constexpr uint32_t kDamageTableRowsLost = 0x0200;
// No body was found where one was expected.
inline constexpr uint32_t kDamageBodyLost = 0x0400;
// An attachment failed to open, to be read in full or to be exported.
inline constexpr uint32_t kDamageAttachmentIncomplete = 0x0800;
// The recipient table has rows but none was kept.
inline constexpr uint32_t kDamageRecipientsLost = 0x1000;
// Made from a recovered or orphan item.
inline constexpr uint32_t kDamageRecoveredItem = 0x2000;
// The bits that mark a message as damaged.
inline constexpr uint32_t kDamageMask = 0x1F38;

}  // namespace brantic
