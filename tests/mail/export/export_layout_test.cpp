/*
 * Checks that BuildFolderLayoutPath turns a backslash-separated mailbox folder path into a
 * relative path. Each component is sanitised, empty or blank components are dropped, and "." or
 * ".." never survives as a component. Joined to a destination, the result never climbs above it.
 */
#include "mail/export/export_layout.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// True when the path, joined to the destination, stays at or below it.
bool StaysInside(const fs::path& destination, const fs::path& joined) {
  // Normalising first resolves any ".." before the comparison; an empty relative path means the
  // two have no lexical relation, for example different roots.
  const fs::path relative = joined.lexically_normal().lexically_relative(destination);
  if (relative.empty()) return false;
  for (const fs::path& component : relative) {
    if (component == "..") return false;
  }
  return true;
}

TEST(BuildFolderLayoutPath, SanitisesEachComponentAndDropsEmptyOnes) {
  const struct {
    std::wstring folderPath;
    const char* expected;
  } cases[] = {
      {L"(folder)\\Top of Personal Folders\\Inbox", "(folder)/Top of Personal Folders/Inbox"},
      {L"(folder)\\Inbox\\a/b", "(folder)/Inbox/a_b"},
      {L"(folder)\\  \\Inbox", "(folder)/Inbox"},
      {L"\\\\Inbox\\\\", "Inbox"},
      {L"..\\..\\etc", "__/__/etc"},
      {L"(folder)\\.\\x", "(folder)/_/x"},
      {L" .. \\ . ", "__/_"},
      {L"/etc/passwd", "_etc_passwd"},
      {L"a/../../b", "a_.._.._b"},
      {L"a\0b\\c"s, "a_b/c"},
      {L"", ""},
      {L"\\ \\\t", ""},
  };
  const fs::path destination = "/dest";
  for (const auto& c : cases) {
    // Only backslashes split, so "/etc/passwd" stays one component with its slashes turned into
    // underscores, and a NUL also becomes an underscore.
    const fs::path layout = BuildFolderLayoutPath(c.folderPath);
    SCOPED_TRACE(platform::WideToUtf8(c.folderPath));
    EXPECT_EQ(layout.generic_string(), c.expected);
    EXPECT_TRUE(layout.is_relative());
    EXPECT_TRUE(StaysInside(destination, destination / layout));
    for (const fs::path& component : layout) {
      EXPECT_NE(component, ".");
      EXPECT_NE(component, "..");
    }
  }
}

}  // namespace
