// Damage flags: one 32-bit set shared by message rows and full message records.
#pragma once

#include <cstdint>

namespace brantic {

inline constexpr uint32_t kDamageEmptyRow = 0x0020;          // no subject, sender, recipients, size or date
inline constexpr uint32_t kDamageFileCorrupted = 0x0080;     // libpff reported the file corrupted at open
inline constexpr uint32_t kDamageRecoveredItem = 0x2000;     // made from a recovered or orphan item
inline constexpr uint32_t kDamageMask = 0x1F38;              // bits that mark a message as damaged

}  // namespace brantic
