// A folder's row text cut to the tree's width: the start of the name, an ellipsis and the
// whole count, measured one pixel a character.
#include <gtest/gtest.h>

#include <string>

#include "shell/window/folder_tree_model.h"

namespace {

int CharacterCount(const std::wstring& text) { return static_cast<int>(text.size()); }

PstFolderInfo Folder(const std::wstring& name, int32_t count) {
  PstFolderInfo folder;
  folder.name = name;
  folder.messageCount = count;
  return folder;
}

TEST(FolderItemTextTest, RowsNarrowerThanTheirTextKeepTheWholeCount) {
  const std::wstring pair = L"\xD83D\xDCC1";  // one character in UTF-16
  struct Case {
    std::wstring name;
    int32_t count;  // -1: not counted yet
    int width;
    std::wstring shown;
  };
  const Case cases[] = {
      {L"Inbox", 12, 10, L"Inbox (12)"},
      {L"Inbox", 12, 40, L"Inbox (12)"},
      {L"Inbox", 12, 9, L"Inb\u2026 (12)"},
      {L"Very long folder name", 123, 26, L"Very long folder na\u2026 (123)"},
      {L"Very long folder name", 123, 25, L"Very long folder n\u2026 (123)"},
      {L"Very long folder name", 123, 27, L"Very long folder name (123)"},
      // No room for any of the name: the count still whole.
      {L"Very long folder name", 123, 7, L"\u2026 (123)"},
      {L"Very long folder name", 123, 0, L"\u2026 (123)"},
      {L"Very long folder name", 123, -5, L"\u2026 (123)"},
      {L"Very long folder name", -1, 10, L"Very long\u2026"},
      {L"Very long folder name", -1, 21, L"Very long folder name"},
      {L"", 3, 2, L"\u2026 (3)"},
      // A cut between the two halves of a pair drops the pair.
      {L"ab" + pair + L"cd", 1, 8, L"ab\u2026 (1)"},
      {L"ab" + pair + L"cd", 1, 9, L"ab" + pair + L"\u2026 (1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittedFolderItemText(Folder(c.name, c.count), c.width, CharacterCount), c.shown)
        << c.name << " (" << c.count << ") in " << c.width;
  }
}

TEST(FolderItemTextTest, TheLeastOfARowIsTheStartOfItsNameAndItsCount) {
  struct Case {
    std::wstring name;
    int32_t count;
    std::wstring least;
  };
  const Case cases[] = {
      {L"Inbox", 12, L"Inbox (12)"},
      {L"Drafts", 0, L"Drafts (0)"},
      {L"Correspondence", 7, L"Corre\u2026 (7)"},
      {L"Correspondence", 123456, L"Corre\u2026 (123456)"},
      {L"Correspondence", -1, L"Corre\u2026"},
      {L"abcd\xD83D\xDCC1xyz", 1, L"abcd\u2026 (1)"},
  };
  for (const Case& c : cases) {
    const PstFolderInfo folder = Folder(c.name, c.count);
    EXPECT_EQ(LeastFolderItemText(folder), c.least) << c.name;
    // A row as wide as its least shows that much.
    EXPECT_EQ(FittedFolderItemText(folder, CharacterCount(c.least), CharacterCount), c.least) << c.name;
  }
}

}  // namespace
