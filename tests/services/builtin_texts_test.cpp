/*
 * Checks the built-in text tables: that each has unique keys and only %d or %s placeholders, that
 * a LocaleManager takes a key from the program table before the generic one while the base manager
 * sees only the generic table, that an unknown key comes back as the key itself, and that the
 * export-done message fills in a count and a folder.
 */
#include "services/builtin_text_table.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/text.h"
#include "services/locale_manager.h"
#include "services/safe_format.h"
#include "tests/support/scratch_folder.h"

namespace services {
namespace {

// Each key stands once, and every "%" of a text starts "%d" or "%s".
void ExpectWellFormed(const BuiltinTextTable& table) {
  std::set<std::wstring_view> keys;
  for (const BuiltinText& row : table.rows()) {
    const std::string key = platform::WideToUtf8(row.key);
    EXPECT_TRUE(keys.insert(row.key).second) << "repeated " << key;
    // Every % must be followed by d or s and may not end the text, so a literal percent sign
    // cannot appear in these tables.
    for (std::size_t at = row.text.find(L'%'); at != std::wstring_view::npos; at = row.text.find(L'%', at + 1)) {
      ASSERT_LT(at + 1, row.text.size()) << key;
      EXPECT_TRUE(row.text[at + 1] == L'd' || row.text[at + 1] == L's') << key;
    }
  }
}

TEST(BuiltinTexts, TablesAreWellFormed) {
  ExpectWellFormed(ProgramTexts());
  ExpectWellFormed(GenericTexts());
  EXPECT_EQ(ProgramTexts().Find(L"IDC_BROWSE"), L" ");
  EXPECT_EQ(GenericTexts().Find(L"PS_SIGNEDIN"), L"Signed in: ");
  // value() throws std::bad_optional_access if the key is missing, which fails the test.
  const std::wstring_view updateUrl = ProgramTexts().Find(L"APP_UPDATE_URL").value();
  EXPECT_TRUE(updateUrl.starts_with(L"https://") && updateUrl.ends_with(L"/ver.html"));
  EXPECT_TRUE(ProgramTexts().Find(L"APP_UPDATING_URL").value().starts_with(L"https://"));
}

TEST(BuiltinTexts, ProgramTableStandsBeforeTheGenericOne) {
  testsupport::ScratchFolder folder;
  // Both managers get the same fresh scratch folder, so the differences below come from the
  // manager type.
  LocaleManager program(folder.path());
  LocaleManagerBase generic(folder.path());
  struct Case {
    std::wstring_view key;
    std::wstring_view programText;
    std::wstring_view genericText;
  };
  // A key in both tables gives the program text, a key the generic table lacks comes back as
  // itself from the base manager, and lookups are case sensitive, so app_language is unknown to
  // both.
  const Case cases[] = {
      {L"APP_LANGUAGE", L"English", L"DEFAULT_LOCALE"},
      {L"MENU_HELP_SENDLOG", L"&Send log to support", L"Send log to support"},
      {L"APP_NAME", L"Parcelwick", L"Parcelwick"},
      {L"UPDATE_INFO", L"A new version (%s) of the program is now available. Would you like to update?",
       L"A new version (%s) of the program is now available. Would you like to update?"},
      {L"IDC_START", L"Start", L"IDC_START"},
      {L"app_language", L"app_language", L"app_language"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(program.GetText(c.key), c.programText) << platform::WideToUtf8(c.key);
    EXPECT_EQ(generic.GetText(c.key), c.genericText) << platform::WideToUtf8(c.key);
  }
}

TEST(BuiltinTexts, UnknownKeyIsAnsweredWithTheKeyItself) {
  testsupport::ScratchFolder folder;
  const LocaleManager manager(folder.path());
  const std::wstring key = L"NO_SUCH_KEY";
  // Comparing data pointers shows DefaultText returns a view of the caller's own string, so that
  // string must outlive the result.
  EXPECT_EQ(manager.DefaultText(key).data(), key.data());
}

TEST(BuiltinTexts, ExportDoneFormatsCountAndFolder) {
  testsupport::ScratchFolder folder;
  LocaleManager manager(folder.path());
  // The %d takes 12 and the %s the folder, with a CR LF break before the folder.
  EXPECT_EQ(SafeFormat(manager.GetText(L"PWX_EXPORT_DONE"), {12, L"/home/u/out"}),
            L"12 attachments extracted to:\r\n/home/u/out");
}

}  // namespace
}  // namespace services
