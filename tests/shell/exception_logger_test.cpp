/*
 * Tests the exception logger's parts: how throw-site frames are written relative to a base
 * address, the single log line for the program's first throw once the logger is installed, and the
 * ui.exception line with its fixed-width fields and cut texts. Each test reads the shared
 * diagnostic log file back and looks for its own line. Where lines are counted, the test counts
 * first, so lines already in the log do not matter.
 */
#include "shell/app/exception_logger.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "services/diagnostic_log.h"

namespace {

// Reads the whole log in binary mode, so the "\r\n" line endings stay in the text and the
// exact-line matches below can include them.
std::string LogText() {
  std::ifstream in(GetLogFilePath(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t CountOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  // Each search starts one character past the last hit, so overlapping occurrences would also be
  // counted.
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

TEST(ThrowFrames, AddressesLessThan64MiBAboveTheBaseAreOffsetsAndOthersAreWhole) {
  const std::uintptr_t base = 0x400000;
  // The four frames are the base itself, the last address below 64 MiB above it, the first address
  // at 64 MiB, and one byte below the base. The first two print as upper-case "+" offsets; the
  // other two print as bracketed lower-case whole addresses. Each entry ends with a space, and an
  // empty list gives an empty string.
  void* const frames[] = {reinterpret_cast<void*>(base), reinterpret_cast<void*>(base + 0x3FFFFFF),
                          reinterpret_cast<void*>(base + 0x4000000), reinterpret_cast<void*>(base - 1)};
  EXPECT_EQ(FormatThrowFrames(base, frames), "+0 +3FFFFFF [0x4400000] [0x3fffff] ");
  EXPECT_EQ(FormatThrowFrames(base, {}), "");
}

// Each test runs in its own process, so this is the process's first throw.
TEST(FirstThrow, TwoThrowsOfTheProgramLogOneLineThatGoesOnWithTheException) {
  // Counted before installing, so the check below looks only at lines this test adds.
  const std::size_t before = CountOf(LogText(), "| ui.throw | base=");
  InstallExceptionLogger();
  for (int i = 0; i < 2; ++i) {
    try {
      throw std::runtime_error("first");
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "first");  // the exception's course is unchanged
    }
  }
  // Both throws are caught inside the loop, yet only one line is added: after it,
  // LogFirstProgramException answers false.
  EXPECT_FALSE(LogFirstProgramException());
  EXPECT_EQ(CountOf(LogText(), "| ui.throw | base="), before + 1);
}

TEST(UiException, LineCarriesTheEventAndCutsLongTexts) {
  UiExceptionInfo info;
  info.message = 0x2A;
  info.wParam = 0x10;
  info.window = 0xBEEF;
  info.controlId = 1040;
  info.className = "wxButton";
  info.title = std::string(300, 't');
  try {
    throw std::logic_error(std::string(600, 'e'));
  } catch (...) {
    info.text = CurrentExceptionText();
  }
  // A 600-character what() comes back cut to 511 characters, and the 300-character title appears
  // as 255 in the line.
  EXPECT_EQ(info.text.size(), 511u);
  LogUiException(info);
  const std::string expected = "| ui.exception | msg=0x002A wParam=0x00000010 lParam=0x00000000 "
                               "hwnd=0x0000BEEF id=1040 class=wxButton title=" +
                               std::string(255, 't') + " text=" + std::string(511, 'e') + "\r\n";
  EXPECT_NE(LogText().find(expected), std::string::npos);

  // With an empty info every number is still zero-padded to its width and the texts are empty.
  // Outside a catch block, CurrentExceptionText gives "".
  LogUiException(UiExceptionInfo{});
  EXPECT_NE(LogText().find("| ui.exception | msg=0x0000 wParam=0x00000000 lParam=0x00000000 "
                           "hwnd=0x00000000 id=0 class= title= text=\r\n"),
            std::string::npos);
  EXPECT_EQ(CurrentExceptionText(), "");
}

}  // namespace
