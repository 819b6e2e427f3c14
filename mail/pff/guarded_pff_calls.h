// libpff calls of one walk over the folder tree, each run under the fault guard. The guard
// wraps the single library call, so no object with a destructor lives between the guard
// and the library. After the first caught fault the walk counts as damaged: the fault is
// reported once under the walk's step name and no further libpff call is made through it,
// frees included, since the library's state can no longer be trusted.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "mail/pff/libpff_api.h"

class GuardedPffCalls {
 public:
  explicit GuardedPffCalls(const char* stepName) : stepName_(stepName) {}

  bool damaged() const { return damaged_; }

  bool GetRootFolder(LibpffFile* file, LibpffItem** root);
  bool GetNumberOfSubFolders(LibpffItem* folder, int* count);
  bool GetSubFolder(LibpffItem* folder, int index, LibpffItem** subFolder);
  bool GetNumberOfSubMessages(LibpffItem* folder, int* count);
  // The item identifier; 0 when the item has none or the walk is damaged.
  uint32_t GetIdentifier(LibpffItem* item);
  // The folder's UTF-8 name (see ReadBoundedValue); empty when it has none or the walk is
  // damaged.
  std::string ReadFolderName(LibpffItem* folder, uint64_t mailboxFileSize);
  // Frees the item unless the walk is damaged; clears the pointer in any case.
  void FreeItem(LibpffItem*& item);

  // Runs `call` under the guard; true when it returned true. A caught fault marks the walk
  // damaged and gives false.
  template <typename Call>
  bool Run(Call& call);

 private:
  bool RunStep(void (*step)(void*), void* argument);

  const char* stepName_;
  bool damaged_ = false;
};

template <typename Call>
bool GuardedPffCalls::Run(Call& call) {
  static_assert(std::is_trivially_destructible_v<Call>, "no destructor may be skipped by a fault");
  struct Frame {
    Call* call;
    bool result;
  } frame{&call, false};
  const auto step = [](void* argument) {
    auto* f = static_cast<Frame*>(argument);
    f->result = (*f->call)();
  };
  return RunStep(step, &frame) && frame.result;
}
