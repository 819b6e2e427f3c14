/*
 * Checks the formatting log hook. A printf-style message reaches a registered callback once, under
 * a fixed channel name. Nothing is sent without a callback or without a format. Long lines are cut
 * to 1022 bytes at a UTF-8 character boundary.
 */
#include "mail/log/eml_log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Received {
  std::string channel;
  std::string line;
};
// Shared by the sink and the tests. SetUp clears it and TearDown unhooks the sink, so later tests
// see no stray calls.
std::vector<Received> received;

void RecordingSink(const char* channel, const char* line) { received.push_back({channel, line}); }

class EmlLog : public ::testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    SetEmlLogCallback(RecordingSink);
  }
  void TearDown() override { SetEmlLogCallback(nullptr); }
};

TEST_F(EmlLog, FormatsUnderTheQuillfenChannel) {
  EmlLogPrintf("part %d of %s", 2, "mail.eml");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].channel, "quillfen");
  EXPECT_EQ(received[0].line, "part 2 of mail.eml");
}

TEST_F(EmlLog, NothingWithoutAHookOrFormat) {
  EmlLogPrintf(nullptr);
  SetEmlLogCallback(nullptr);
  EmlLogPrintf("dropped");
  EXPECT_TRUE(received.empty());
}

TEST_F(EmlLog, LongLinesAreCutTo1022BytesWithoutSplittingACharacter) {
  EmlLogPrintf("%s", std::string(2000, 'x').c_str());
  // 1021 ASCII bytes, then a two-byte character that would end at byte 1023.
  EmlLogPrintf("%s\xC3\xBC", std::string(1021, 'y').c_str());
  // A four-byte character that ends exactly at byte 1022 stays.
  EmlLogPrintf("%s\xF0\x9F\x98\x80z", std::string(1018, 'w').c_str());
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].line, std::string(1022, 'x'));
  // The two-byte sequence would end past byte 1022, so all of it is dropped rather than half.
  EXPECT_EQ(received[1].line, std::string(1021, 'y'));
  EXPECT_EQ(received[2].line, std::string(1018, 'w') + "\xF0\x9F\x98\x80");
}

}  // namespace
