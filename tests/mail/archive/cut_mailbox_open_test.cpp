// A real mailbox cut short at points across the file: wherever the cut falls, an open or a
// conversion that fails says that the file is cut short, with its size and the size its header
// names, and never the text of the road that met the cut.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "mail/archive/pst_archive.h"
#include "mail/conversion/ost_to_pst.h"
#include "mail/export/pst_to_pdf.h"
#include "mail/log/engine_error.h"
#include "tests/mail/support/fake_pff_mailbox.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace fs = std::filesystem;

namespace {

void CopyCutShort(const fs::path& from, const fs::path& to, uint64_t size) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::resize_file(to, size);
}

TEST(CutMailbox, AnOpenThatFailsSaysTheFileIsCutShort) {
  const fs::path intact = fs::path(TAMBLET_FIXTURE_DIR) / "enron.pst";
  const std::string whole = std::to_string(fs::file_size(intact));
  // Where the file's pages lie: the node index's root at 13916672, the block index's at
  // 13923328, its leaves and data blocks throughout.
  struct Case {
    const char* name;
    uint64_t size;
    bool refused;  // else the open may read what lies before the cut
  };
  const Case cases[] = {
      {"inside the header, before the size it names", 100, true},
      {"inside the header, after the size it names", 300, true},
      {"just after the header", 600, true},
      {"inside the node index's leaves", 23040 + 100, true},
      {"inside data blocks before the indexes' roots", 7000000, true},
      {"inside the node index's root", 13916672 + 256, true},
      {"between the indexes' roots", 13920000, true},
      {"inside the block index's root", 13923328 + 256, true},
      {"inside data blocks after the indexes' roots", 13950000, false},
  };
  testsupport::ScratchRuntimeFolder runtime;
  const fs::path cut = runtime.path() / "cut.pst";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyCutShort(intact, cut, c.size);
    const std::string size = std::to_string(c.size);
    // The header names the file's size in its bytes 184 to 191.
    const std::string cause = c.size < 192 ? "it is cut short (" + size + " bytes, inside its header)"
                                           : "it is cut short (" + size + " bytes of the " + whole +
                                                 " its header names)";
    PstArchive archive;
    std::string error;
    const bool opened = archive.Open(cut, error, true);
    if (c.refused) {
      EXPECT_FALSE(opened);
    }
    if (!opened) {
      EXPECT_EQ(error, "Cannot open the file: " + cause + ".");
    }
    archive.Close();

    if (!c.refused) continue;
    EXPECT_FALSE(brantic::ConvertOstToPst(cut, runtime.path() / "out.pst", {}, {}, 0, true, nullptr));
    EXPECT_EQ(std::string(GetLastEngineError()), "Cannot read the source: " + cause + ".");
  }
}

// An eager open (PST to PDF's) goes to the library, which may make one empty folder of a file
// whose header places a root outside it, as it does of a cut ANSI file: the library stands in
// here as one that opens anything. Such a file is refused as cut short before the library is
// asked; the intact file still opens.
TEST(CutMailbox, AnEagerOpenOfAFileCutBeforeARootSaysItIsCutShort) {
  const fs::path intact = fs::path(TAMBLET_FIXTURE_DIR) / "enron.pst";
  if (!fs::exists(intact)) GTEST_SKIP() << "fixture missing: " << intact;
  const std::string whole = std::to_string(fs::file_size(intact));
  testsupport::FakeMailbox mailbox;
  testsupport::FakeLibpff library(mailbox);
  testsupport::ScratchRuntimeFolder runtime;
  const fs::path cut = runtime.path() / "cut.pst";
  // The node index's root lies at 13916672, the block index's at 13923328.
  for (const uint64_t size : {uint64_t{600}, uint64_t{7000000}, uint64_t{13920000}}) {
    SCOPED_TRACE(size);
    CopyCutShort(intact, cut, size);
    const std::string error =
        "Cannot open the file: it is cut short (" + std::to_string(size) + " bytes of the " + whole + " its header names).";
    PstArchive archive;
    std::string openError;
    EXPECT_FALSE(archive.Open(cut, openError, false));
    EXPECT_EQ(openError, error);
    EXPECT_EQ(library.counters().liveFiles, 0);

    EXPECT_FALSE(brantic::ExportPstToPdf(cut, runtime.path() / "out", brantic::PdfExportOptions{}));
    EXPECT_EQ(std::string(GetLastEngineError()), error);
  }
  PstArchive archive;
  std::string openError;
  EXPECT_TRUE(archive.Open(intact, openError, false)) << openError;
}

}  // namespace
