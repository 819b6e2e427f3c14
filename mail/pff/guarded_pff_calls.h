// libpff calls of one road through a mailbox (the tree walk, a count, a page, a preview, an
// export walk), each run under the fault guard. The guard wraps the single library call, so
// no object with a destructor lives between the guard and the library. After the first
// caught fault the road counts as damaged: the fault is reported once under the road's step
// name and no further libpff call is made through it, frees included, since the library's
// state can no longer be trusted. Roads that share a file share its fault flag, so a fault
// on one road also stops every later road on that file.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

#include "mail/pff/libpff_call.h"

class GuardedPffCalls {
 public:
  // fileFaulted, when given, is the file's flag: set on a fault here, and read before
  // every call.
  explicit GuardedPffCalls(const char* stepName, std::atomic<bool>* fileFaulted = nullptr)
      : stepName_(stepName), fileFaulted_(fileFaulted) {}

  bool damaged() const { return damaged_ || (fileFaulted_ != nullptr && fileFaulted_->load()); }

  // CallLibpff under the guard: true only when the entry returned 1. False without a call
  // once the road or its file is damaged.
  template <typename Entry, typename... Arguments>
  bool Call(Entry entry, Arguments... arguments);
  // Runs entry(arguments..., &error) under the guard, frees the error and stores what the
  // entry returned in `result`. False, with `result` untouched, when the entry is missing,
  // the road is damaged or the call faulted.
  template <typename Result, typename Entry, typename... Arguments>
  bool Invoke(Result& result, Entry entry, Arguments... arguments);

  bool GetRootFolder(LibpffFile* file, LibpffItem** root);
  bool GetNumberOfSubFolders(LibpffItem* folder, int* count);
  bool GetSubFolder(LibpffItem* folder, int index, LibpffItem** subFolder);
  bool GetNumberOfSubMessages(LibpffItem* folder, int* count);
  // The item identifier; 0 when the item has none or the road is damaged.
  uint32_t GetIdentifier(LibpffItem* item);
  // The folder's UTF-8 name (see ReadBoundedValue), a Unicode one decoded by
  // ReadUnicodeEntry; empty when it has none or the road is damaged.
  std::string ReadFolderName(LibpffItem* folder, uint64_t mailboxFileSize);
  // Frees the item unless the road is damaged; clears the pointer in any case.
  void FreeItem(LibpffItem*& item);

  // Runs `call` under the guard; true when it returned true. A caught fault marks the road
  // damaged and gives false.
  template <typename Step>
  bool Run(Step& call);

 private:
  bool RunStep(void (*step)(void*), void* argument);

  const char* stepName_;
  std::atomic<bool>* fileFaulted_;
  bool damaged_ = false;
};

template <typename Step>
bool GuardedPffCalls::Run(Step& call) {
  static_assert(std::is_trivially_destructible_v<Step>, "no destructor may be skipped by a fault");
  struct Frame {
    Step* call;
    bool result;
  } frame{&call, false};
  const auto step = [](void* argument) {
    auto* f = static_cast<Frame*>(argument);
    f->result = (*f->call)();
  };
  return RunStep(step, &frame) && frame.result;
}

template <typename Entry, typename... Arguments>
bool GuardedPffCalls::Call(Entry entry, Arguments... arguments) {
  auto call = [entry, arguments...] { return CallLibpff(entry, arguments...); };
  return Run(call);
}

template <typename Result, typename Entry, typename... Arguments>
bool GuardedPffCalls::Invoke(Result& result, Entry entry, Arguments... arguments) {
  if (entry == nullptr) return false;
  Result returned{};
  Result* target = &returned;
  auto call = [target, entry, arguments...] {
    LibpffError* error = nullptr;
    *target = entry(arguments..., &error);
    if (const auto freeError = GetLibpffApi().libpff_error_free) freeError(&error);
    return true;
  };
  if (!Run(call)) return false;
  result = returned;
  return true;
}
