// What the tests of damaged mailboxes share: the folder they read, and a conversion's manifest
// written over the node database with a library stand-in that refuses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/conversion/ost_manifest.h"
#include "mail/ndb/folder_tree.h"
#include "mail/pff/guarded_pff_calls.h"

namespace testsupport {

inline int32_t LargestFolder(PstArchive& archive) {
  int32_t largest = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(archive.folders.size()); ++i) {
    if (archive.folders[i].messageCount > archive.folders[largest].messageCount) largest = i;
  }
  return largest;
}

// What a conversion's manifest pass did, and how often it asked for the library's file.
struct ManifestRun {
  int libraryAsked = 0;
  int32_t written = 0;
  int32_t libraryMessages = 0;
  brantic::LeftOutItems leftOut;
};

inline ManifestRun WriteManifestWithoutTheLibrary(const ndb::NdbFile& file, const std::vector<ndb::FolderSummary>& tree,
                                                  const std::filesystem::path& dataFolder) {
  ManifestRun run;
  GuardedPffCalls calls("test");
  const auto refuse = [&run]() -> LibpffFile* {
    ++run.libraryAsked;
    return nullptr;
  };
  std::filesystem::create_directories(dataFolder);
  brantic::ManifestFiles files(dataFolder, true);
  std::ostringstream out;
  brantic::ManifestPass pass{calls, refuse, &file, 0, files, 0, nullptr, out};
  brantic::WriteManifestFromNodeDatabase(pass, tree);
  EXPECT_TRUE(files.FinishData());
  run.written = pass.written;
  run.libraryMessages = pass.libraryMessages;
  run.leftOut = pass.leftOut;
  return run;
}

}  // namespace testsupport
