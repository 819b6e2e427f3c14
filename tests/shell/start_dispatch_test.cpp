/*
 * Checks how DecideStart routes a command line to the converter, to the usage text or to neither.
 * Each DispatchCase pairs an argument list with the runConverter and showUsage flags expected
 * back, and its name becomes the test's name.
 */
#include "shell/app/start_dispatch.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct DispatchCase {
  const char* name;
  std::vector<std::string_view> arguments;
  bool converter;
  bool usage;
};

class StartDispatchTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(StartDispatchTest, RoutesTheCommandLine) {
  const StartDecision decision = DecideStart(GetParam().arguments);
  EXPECT_EQ(decision.runConverter, GetParam().converter);
  EXPECT_EQ(decision.showUsage, GetParam().usage);
}

// The cases fix the precedence. -help or ? anywhere beats a full -in/-out pair, and -in without
// -out or upper-case -IN/-OUT asks for usage. Paths, with or without blanks, and -5 start neither.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, StartDispatchTest,
    ::testing::Values(
        DispatchCase{"Nothing", {}, false, false},
        DispatchCase{"MailboxPath", {"/home/u/enron.pst"}, false, false},
        DispatchCase{"MailboxPathWithBlank", {"/home/u/my mail/enron.pst"}, false, false},
        DispatchCase{"TwoPaths", {"/a/b.pst", "/a/c.ost"}, false, false},
        DispatchCase{"Conversion", {"-in", "a.jpg", "-out", "/tmp/o", "-w", "800"}, true, false},
        DispatchCase{"ConversionWithBlanks", {"-in", "my pic.jpg", "-out", "out dir"}, true, false},
        DispatchCase{"InWithoutOut", {"-w", "800", "-in", "a b"}, false, true},
        DispatchCase{"HelpAlone", {"-help"}, false, true},
        DispatchCase{"QuestionMarkAlone", {"?"}, false, true},
        DispatchCase{"HelpBeatsConversion", {"-in", "a", "-out", "b", "-help"}, false, true},
        DispatchCase{"QuestionMarkBeatsConversion", {"?", "-in", "a", "-out", "b"}, false, true},
        DispatchCase{"NegativeNumberIsNoOption", {"-5"}, false, false},
        DispatchCase{"OptionNamesAreCaseSensitive", {"-IN", "a", "-OUT", "b"}, false, true}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

}  // namespace
