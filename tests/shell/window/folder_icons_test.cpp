/*
 * Checks that a folder name picks its special icon only after surrounding whitespace is trimmed
 * and the case is lowered, in Latin and other scripts. It also checks that a name merely
 * containing a special word, such as Inbox2, stays plain. The normalizer itself is tested on
 * mixed-case names.
 */
#include "shell/window/folder_icons.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderIconTest, ByNameTrimmedAndLowered) {
  struct Case {
    std::wstring name;
    FolderIcon expected;
  };
  const Case cases[] = {
      {L"", kFolderIconPlain},
      {L"   ", kFolderIconPlain},
      {L"  INBOX  ", kFolderIconInbox},
      {L"Inbox2", kFolderIconPlain},
      {L"Sent Items", kFolderIconSent},
      {L"\tdeleted items\n", kFolderIconDeleted},
      {L"Drafts", kFolderIconDrafts},
      {L"Junk E-mail", kFolderIconJunk},
      {L"Top of Personal Folders", kFolderIconPlain},
      {L"ВХОДЯЩИЕ", kFolderIconInbox},
      {L"Éléments envoyés", kFolderIconSent},
      {L"ÉLÉMENTS SUPPRIMÉS", kFolderIconDeleted},
      {L"\u067E\u06CC\u0634\u200C\u0646\u0648\u06CC\u0633", kFolderIconDrafts},
      {L"Personal", kFolderIconPlain},
  };
  for (const Case& c : cases) {
    // The name's length is streamed to tell a failing case apart.
    EXPECT_EQ(FolderIconFor(c.name), c.expected) << c.name.size();
  }
}

TEST(FolderIconTest, NormalizeLowersEveryScript) {
  EXPECT_EQ(NormalizeFolderName(L"  Gelöschte ELEMENTE "), L"gelöschte elemente");
  EXPECT_EQ(NormalizeFolderName(L"КОРЗИНА"), L"корзина");
}

}  // namespace
