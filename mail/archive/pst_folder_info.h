// One folder of an open archive's folder table.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// A std::atomic that can be copied: the copy takes the value of the moment.
template <typename T>
struct CopyableAtomic : std::atomic<T> {
  using std::atomic<T>::atomic;
  using std::atomic<T>::operator=;
  CopyableAtomic(const CopyableAtomic& other) : std::atomic<T>(other.load()) {}
  CopyableAtomic& operator=(const CopyableAtomic& other) {
    this->store(other.load());
    return *this;
  }
};

inline constexpr int32_t kOrdinalUnknown = -1;

struct PstFolderInfo {
  int32_t index = -1;        // own position in the folder table
  int32_t parentIndex = -1;  // -1 for the root
  std::wstring name;
  std::wstring path;  // names from the root down, joined with "\"
  // -1 until counted. Set once by a worker while the window's thread reads it.
  CopyableAtomic<int32_t> messageCount{-1};
  bool checked = true;
  // Position among the parent's sub-folders; kOrdinalUnknown for a folder that the library
  // does not list there (found again by its identifier).
  int32_t ordinal = 0;
  bool isVirtual = false;  // made by the recovery path; has no libpff item
  uint32_t identifier = 0;
  int32_t unreadableMessages = 0;
  // Positions below it have had their unreadable messages counted (pages over the node
  // database may read a position again).
  int32_t unreadableCountedTo = 0;
  // Positions below it were checked for data listed on lost pages of the block B-tree; those
  // counted unreadable by that check, ascending, which pages then count no more.
  int32_t blocksCheckedTo = 0;
  std::vector<int32_t> lostBlockPositions;
  int32_t failedSubFolders = 0;
  bool inLostAndFound = false;
  bool complete = false;    // every message is in the message cache
  int32_t loadedCount = 0;  // next in-folder position to read
  std::vector<int32_t> cacheIndices;
};
