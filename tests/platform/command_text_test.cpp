/*
 * Checks how an argument list is turned into one command line. Arguments are joined with single
 * spaces, and an argument holding a blank or tab, or an empty one, is wrapped in quotes, with any
 * quotes inside left as they are. A list of one argument is quoted unless it is an option. The
 * argv forms skip the program name, and the wide form converts UTF-8 to wide characters.
 */
#include "platform/command_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

struct CommandTextCase {
  std::vector<std::string_view> arguments;
  std::string expected;
};

// In the list "-w -5" the "-5" stays bare, yet alone it is quoted, as "-" and "?" are, while
// "-help" and "-x" stay bare. An argument with a quote but no blank is left unquoted.
TEST(CommandText, QuotesBlanksEmptiesAndALoneNonOption) {
  const std::vector<CommandTextCase> cases = {
      {{}, ""},
      {{"-in", "a.jpg", "-out", "out"}, "-in a.jpg -out out"},
      {{"-in", "my pic.jpg", "-out", "/tmp/out dir"}, R"(-in "my pic.jpg" -out "/tmp/out dir")"},
      {{"-suffix", "a\tb"}, "-suffix \"a\tb\""},
      {{"-suffix", ""}, R"(-suffix "")"},
      {{"-w", "-5"}, "-w -5"},
      {{"-suffix", R"(say "hi")"}, R"(-suffix "say "hi"")"},
      {{"-suffix", R"(a"b)"}, R"(-suffix a"b)"},
      // A lone argument is quoted unless it is an option.
      {{"/home/u/box.pst"}, R"("/home/u/box.pst")"},
      {{"/home/u/my box.pst"}, R"("/home/u/my box.pst")"},
      {{""}, R"("")"},
      {{"?"}, R"("?")"},
      {{"-"}, R"("-")"},
      {{"-5"}, R"("-5")"},
      {{"-help"}, "-help"},
      {{"-x"}, "-x"},
  };
  for (const CommandTextCase& c : cases) {
    EXPECT_EQ(CommandText(c.arguments), c.expected) << "case: " << c.expected;
  }
}

TEST(CommandText, FromArgvSkipsTheProgramNameAndWidensUtf8) {
  // The literal is split so that the hex escape ends before "c", which would otherwise be read as
  // another hex digit.
  const char* const argv[] = {"/opt/tamblet/tamblet", "/tmp/B\xC3\xBC" "cher box.pst"};
  EXPECT_EQ(CommandTextFromArgv(2, argv), "\"/tmp/B\xC3\xBC" "cher box.pst\"");
  EXPECT_EQ(WideCommandTextFromArgv(2, argv), L"\"/tmp/B\u00FCcher box.pst\"");
  // An argc of 1 holds only the program name, so the text is empty.
  EXPECT_EQ(CommandTextFromArgv(1, argv), "");
}

}  // namespace
}  // namespace platform
