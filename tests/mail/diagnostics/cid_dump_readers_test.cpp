// The inline-image listing over the node database beside the library's walk, on the real
// mailboxes (PST and offline stores with 4 KiB pages) and a generated one: the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mail/diagnostics/cid_dump_ndb.h"
#include "mail/diagnostics/cid_image_dump.h"
#include "tests/mail/support/cid_dump_text.h"
#include "tests/mail/support/mailbox_under_test.h"
#include "tests/support/scratch_folder.h"

namespace {

struct CidReaderCase {
  const char* name;
  const char* file;  // null for the generated mailbox
  int leastListed;   // messages the listing shows at least
};

void PrintTo(const CidReaderCase& road, std::ostream* out) { *out << road.name; }

int ListedCidMessages(const std::string& text) {
  int count = 0;
  for (std::size_t at = text.find("--- MSG: "); at != std::string::npos; at = text.find("--- MSG: ", at + 1)) ++count;
  return count;
}

class CidDumpReaders : public ::testing::TestWithParam<CidReaderCase> {};

TEST_P(CidDumpReaders, NodeDatabaseListingEqualsTheLibrarysWalk) {
  testsupport::ScratchFolder scratch;
  // Inline parts referred to by "cid:" in HTML bodies, and attached messages.
  const pstwriter::GeneratorRecipe recipe{3, 4, 80, 3, 500, true, true};
  const std::filesystem::path path =
      testsupport::MailboxUnderTest(TAMBLET_FIXTURE_DIR, GetParam().file, recipe, scratch.path());
  for (const int limit : {1000000, 2}) {
    SCOPED_TRACE(limit);
    bool read = false;
    const std::string ours =
        testsupport::CidDumpText([&](std::FILE* out) { read = brantic::DumpCidImagesOverNodeDatabase(path, limit, out); });
    ASSERT_TRUE(read);
    const std::string theirs = testsupport::CidDumpText(
        [&](std::FILE* out) { brantic::DumpCidImages(path, limit, out, brantic::CidDumpReader::kLibraryOnly); });
    EXPECT_EQ(ours, theirs);
    EXPECT_GE(ListedCidMessages(ours), std::min(limit, GetParam().leastListed));
  }
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, CidDumpReaders,
                         ::testing::Values(CidReaderCase{"EnronPst", "enron.pst", 0},
                                           CidReaderCase{"TestOst", "pstextractortest@outlook.com.ost", 1},
                                           CidReaderCase{"TestPdfOst", "pstextractortestpdf@outlook.com.ost", 0},
                                           CidReaderCase{"Generated", nullptr, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
