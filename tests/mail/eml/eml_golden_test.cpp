// Each fixture's message text against its golden file, byte for byte. With
// TAMBLET_UPDATE_GOLDEN=1 the files are written instead (review the diff before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "mail/eml/eml_writer.h"
#include "tests/mail/eml/eml_fixtures.h"
#include "tests/mail/support/pst_log_capture.h"
#include "tests/support/file_contents.h"

namespace {

std::string GoldenPath(const std::string& name) {
  return std::string(TAMBLET_EML_GOLDEN_DIR) + "/" + name + ".eml";
}

TEST(EmlGolden, EveryHeaderPathAndShapeMatchesItsFile) {
  const bool update = std::getenv("TAMBLET_UPDATE_GOLDEN") != nullptr;
  testsupport::PstLogCapture capture;
  for (const testsupport::EmlFixture& fixture : testsupport::EmlFixtures()) {
    std::string text;
    std::string error;
    brantic::EmlBuildStats stats;
    ASSERT_TRUE(brantic::BuildEml(fixture.message, fixture.options, text, stats, error));
    if (update) {
      std::ofstream(GoldenPath(fixture.name), std::ios::binary) << text;
      continue;
    }
    const std::string golden = testsupport::ReadFileBytes(GoldenPath(fixture.name));
    ASSERT_FALSE(golden.empty()) << GoldenPath(fixture.name);
    EXPECT_EQ(text, golden) << fixture.name;
  }
}

}  // namespace
