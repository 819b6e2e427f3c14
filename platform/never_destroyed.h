// A process-wide object that is built on first use and never destroyed, so that threads and
// crash hooks still running while the process ends never meet a destroyed object.
#pragma once

#include <new>
#include <utility>

namespace platform {

// Use as a function-local static: `static NeverDestroyed<std::mutex> mutex; return *mutex;`
template <typename T>
class NeverDestroyed {
 public:
  template <typename... Args>
  explicit NeverDestroyed(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;
  ~NeverDestroyed() = default;  // leaves the object alone

  T& operator*() { return *Get(); }
  T* operator->() { return Get(); }

 private:
  T* Get() { return std::launder(reinterpret_cast<T*>(storage_)); }

  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace platform
