// Run-time binding of libpff: "libpff.so.1" from the program's folder, then its tools/
// folder, then the system library path. One binding per process.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "mail/pff/libpff_api.h"

// Loads the library and fills the table. On success `libraryPath` receives the path it was
// loaded from; later calls return true at once with that path. On failure `error` (cleared
// first) receives the reason and the table stays empty, so the next call tries again.
bool LoadLibpff(std::filesystem::path& libraryPath, std::string& error);
// Frees the library and empties the table.
void UnloadLibpff();

// Where LoadLibpff looks; tests point it elsewhere.
struct LibpffSearchPlaces {
  std::function<std::filesystem::path()> programFolder;  // an empty result skips both folders
  std::string systemLibrary;  // handed to dlopen as it stands; empty skips the system path
};
LibpffSearchPlaces DefaultLibpffSearchPlaces();
void SetLibpffSearchPlaces(LibpffSearchPlaces places);

// What LoadLibpff keeps: the library handle, the path it came from and the table.
struct LibpffBinding {
  void* library = nullptr;
  std::filesystem::path path;
  LibpffApi api{};
};

// Puts a fake table in place for the life of the object, as if loaded from `fakePath`;
// the binding it replaced comes back when it ends.
class LibpffApiOverride {
 public:
  explicit LibpffApiOverride(const LibpffApi& fake, std::filesystem::path fakePath = "fake-libpff");
  ~LibpffApiOverride();
  LibpffApiOverride(const LibpffApiOverride&) = delete;
  LibpffApiOverride& operator=(const LibpffApiOverride&) = delete;

 private:
  LibpffBinding replaced_;
};
