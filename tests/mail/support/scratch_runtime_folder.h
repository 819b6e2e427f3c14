// A scratch folder that stands as $XDG_RUNTIME_DIR for the life of the object, so that the
// private temporary folder, the work folders below it and "kv_pst_open.log" lie inside it.
// The variable is put back before the folder is removed.
#pragma once

#include <filesystem>

#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace testsupport {

class ScratchRuntimeFolder {
 public:
  ScratchRuntimeFolder() { environment_.Set("XDG_RUNTIME_DIR", scratch_.path().string()); }

  const std::filesystem::path& path() const { return scratch_.path(); }
  // The private temporary folder that PrivateTempFolder makes below it.
  std::filesystem::path PrivateFolder() const { return scratch_.path() / "kestrelvan"; }

 private:
  ScratchFolder scratch_;
  ScopedEnvironment environment_;
};

}  // namespace testsupport
