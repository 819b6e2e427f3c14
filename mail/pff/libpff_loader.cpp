/*
 * Opens and binds libpff once per process, keeping the handle, its path and the entry table in a
 * never-destroyed state behind one mutex. LoadLibpff first tries the program folder and its tools/
 * subfolder, then the system name through the dynamic loader, and caches a successful binding.
 * UnloadLibpff empties it, and LibpffApiOverride swaps in a fake table until its destruction.
 */
#include "mail/pff/libpff_loader.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "mail/pff/libpff_entry_points.h"
#include "platform/never_destroyed.h"
#include "platform/user_folders.h"

namespace fs = std::filesystem;

namespace {

constexpr char kLibraryFileName[] = "libpff.so.1";
constexpr char kNotFound[] = "libpff.dll not found.";
constexpr char kLoadFailed[] = "LoadLibrary(libpff.dll) failed.";
constexpr char kMissingExports[] = "libpff.dll missing exports.";

struct LoaderState {
  std::mutex mutex;
  LibpffBinding binding;
  // Only SetLibpffSearchPlaces replaces these; a change after a successful load takes effect only
  // after UnloadLibpff.
  LibpffSearchPlaces places = DefaultLibpffSearchPlaces();
};

// Read by every mail thread until the process ends, so never destroyed.
LoaderState& State() {
  static platform::NeverDestroyed<LoaderState> state;
  return *state;
}

// The first of the program folder's and its tools/ folder's library that exists.
std::optional<fs::path> FindLibraryInProgramFolder(const fs::path& programFolder) {
  if (programFolder.empty()) return std::nullopt;
  std::error_code error;
  const fs::path folder = fs::absolute(programFolder, error).lexically_normal();
  if (error) return std::nullopt;
  for (const fs::path& candidate :
       {folder / kLibraryFileName, folder / "tools" / kLibraryFileName}) {
    // With an error_code, exists does not throw; an error counts as absent and the next candidate
    // is tried.
    if (fs::exists(candidate, error)) return candidate;
  }
  return std::nullopt;
}

// The path the dynamic loader found for a library opened by name.
fs::path LoadedPathOf(void* library, const std::string& name) {
  link_map* map = nullptr;
  if (::dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
      map->l_name[0] != '\0') {
    // For a library opened by bare name, l_name is the file the loader actually chose; otherwise
    // the requested name is reported.
    return map->l_name;
  }
  return name;
}

// Opens the library from the search places; on failure sets the error text and returns null.
void* OpenLibrary(const LibpffSearchPlaces& places, fs::path& path, std::string& error) {
  const fs::path programFolder = places.programFolder ? places.programFolder() : fs::path();
  if (const std::optional<fs::path> candidate = FindLibraryInProgramFolder(programFolder)) {
    void* library = ::dlopen(candidate->c_str(), RTLD_NOW | RTLD_LOCAL);
    // A program-folder copy that fails to open ends the search with kLoadFailed; the system name
    // is not tried.
    if (library == nullptr) error = kLoadFailed;
    path = *candidate;
    return library;
  }
  void* library = places.systemLibrary.empty()
                      ? nullptr
                      : ::dlopen(places.systemLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    error = kNotFound;
    return nullptr;
  }
  path = LoadedPathOf(library, places.systemLibrary);
  return library;
}

}  // namespace

LibpffSearchPlaces DefaultLibpffSearchPlaces() {
  return {.programFolder = platform::ExecutableFolder, .systemLibrary = kLibraryFileName};
}

void SetLibpffSearchPlaces(LibpffSearchPlaces places) {
  LoaderState& state = State();
  std::lock_guard lock(state.mutex);
  state.places = std::move(places);
}

bool LoadLibpff(fs::path& libraryPath, std::string& error) {
  error.clear();
  LoaderState& state = State();
  std::lock_guard lock(state.mutex);
  // A non-empty path marks a finished load or an active override, so repeat calls return without
  // reopening.
  if (!state.binding.path.empty()) {
    libraryPath = state.binding.path;
    return true;
  }
  fs::path path;
  void* library = OpenLibrary(state.places, path, error);
  if (library == nullptr) return false;
  LibpffApi api{};
  if (!BindLibpffEntryPoints(library, api)) {
    ::dlclose(library);
    error = kMissingExports;
    return false;
  }
  state.binding = {.library = library, .path = path, .api = api};
  libraryPath = path;
  return true;
}

void UnloadLibpff() {
  LoaderState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.binding.library != nullptr) ::dlclose(state.binding.library);
  state.binding = {};
}

// Read without the mutex; entries stay null before loading and after UnloadLibpff, which
// CallLibpff treats as a failed call.
const LibpffApi& GetLibpffApi() { return State().binding.api; }

LibpffApiOverride::LibpffApiOverride(const LibpffApi& fake, fs::path fakePath) {
  LoaderState& state = State();
  std::lock_guard lock(state.mutex);
  // The fake binding has no handle, so UnloadLibpff during the override closes nothing.
  replaced_ =
      std::exchange(state.binding, {.library = nullptr, .path = std::move(fakePath), .api = fake});
}

LibpffApiOverride::~LibpffApiOverride() {
  LoaderState& state = State();
  std::lock_guard lock(state.mutex);
  // Restores the binding that was active before, including a library loaded earlier.
  state.binding = std::move(replaced_);
}
