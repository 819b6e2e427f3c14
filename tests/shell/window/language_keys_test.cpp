// Every language key the window's and the pages' sources name has a built-in English text,
// so that no control shows a raw key in English or in a language file that lacks it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "services/builtin_text_table.h"

namespace {

namespace fs = std::filesystem;

// Upper-case names that are not language keys: the mailbox's own folder names.
const std::set<std::string> kNonKeyNames = {"IPM_SUBTREE", "NON_IPM_SUBTREE"};

std::string SourceFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The keys named in a source: wide literals in upper case with an underscore, less those
// given with a text of their own for when the language has none.
std::set<std::string> NamedLanguageKeys(const std::string& source) {
  static const std::regex key(R"re(L"([A-Z][A-Z0-9]*_[A-Z0-9_]*)")re");
  static const std::regex withFallback(R"re(GetTextOr\(\s*(?:std::wstring_view\()?L"([A-Z0-9_]+)")re");
  std::set<std::string> named;
  for (std::sregex_iterator it(source.begin(), source.end(), key), end; it != end; ++it) {
    named.insert((*it)[1]);
  }
  for (std::sregex_iterator it(source.begin(), source.end(), withFallback), end; it != end; ++it) {
    named.erase((*it)[1]);
  }
  return named;
}

TEST(LanguageKeysTest, EveryKeyTheWindowNamesHasABuiltInEnglishText) {
  const fs::path root = TAMBLET_SOURCE_DIR;
  std::size_t keysSeen = 0;
  for (const char* folder : {"shell/window", "shell/picture_pages"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(root / folder)) {
      if (entry.path().extension() != ".cpp") continue;
      for (const std::string& name : NamedLanguageKeys(SourceFileText(entry.path()))) {
        if (kNonKeyNames.count(name) != 0) continue;
        ++keysSeen;
        const std::wstring wide(name.begin(), name.end());
        const bool known = services::ProgramTexts().Find(wide) || services::GenericTexts().Find(wide);
        EXPECT_TRUE(known) << name << " in " << entry.path().filename();
      }
    }
  }
  EXPECT_GT(keysSeen, 100u);  // the sources were found and read
}

TEST(LanguageKeysTest, KeysAreFoundInTablesAndCallsButNotWithTheirOwnFallback) {
  const std::string source = R"src(
    {ids::kAddFiles, L"IDC_ADD_FILES"}, box(ids::kCsv, L"PWX_CSV", true);
    label->SetLabel(PageText(L"EML_INCLUDE_IMAGES"));
    GetTextOr(L"REPORTBUG_SEND", L"Send"); LogEvent("app.signal"); L"Plain text"; L"KB";
  )src";
  EXPECT_EQ(NamedLanguageKeys(source),
            (std::set<std::string>{"EML_INCLUDE_IMAGES", "IDC_ADD_FILES", "PWX_CSV"}));
}

}  // namespace
