// The window on a small screen with languages whose labels are longer than English: the
// search controls give way and the count moves before the date filter is hidden, at the start
// and after a language change, also in a full German translation whose Open button is wider;
// a date range that cannot be shown filters nothing; every button and column title takes the
// width its text needs, and the search field keeps room for a short word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>

#include "platform/text.h"
#include "platform/user_folders.h"
#include "services/builtin_text_table.h"
#include "services/locale_manager.h"
#include "shell/window/export_panel.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

// The window's texts in German as a translator writes them plainly, in the language file
// beside the test program.
constexpr wchar_t kFullGerman[] = L"de-full";

// Search labels and date choices far too long for the date filter to stand beside the search.
constexpr const char* kTooLong =
    "APP_LANGUAGE=Zu lang\n"
    "PST_FILTER_LABEL=In diesen Feldern der Nachrichten nach dem Text suchen:\n"
    "PST_FILTER_APPLY=Die Nachrichten jetzt nach diesem Text durchsuchen\n"
    "PST_DATE_PRESET_ALL=Nachrichten aus dem gesamten Zeitraum des Postfachs\n"
    "PST_DATE_PRESET_30D=Nachrichten aus den letzten drei\xc3\x9fig Tagen bis heute\n";

// A language file's lines with each text longer by percent of its length (rounded up): the
// letters of the text itself again after its first word, so that marks, formats and what
// ends it stay. Texts of more than one line are left out.
std::string LongerTexts(const std::map<std::wstring, std::wstring>& texts, int percent) {
  std::string lines;
  for (const auto& [key, text] : texts) {
    if (key == L"APP_LANGUAGE" || text.find_first_of(L"\r\n") != std::wstring::npos) continue;
    std::wstring letters;
    std::copy_if(text.begin(), text.end(), std::back_inserter(letters), [](wchar_t c) { return c > 127 || std::iswalnum(c); });
    if (letters.empty()) letters = L"x";
    const std::size_t more = (text.size() * static_cast<std::size_t>(percent) + 99) / 100;
    std::wstring padding;
    while (padding.size() < more) padding += letters;
    padding.resize(more);
    const std::size_t firstWordEnd = std::min(text.size(), text.find_first_not_of(
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\u00e4\u00f6\u00fc\u00df",
        text.find_first_not_of(L" ")));
    lines += platform::WideToUtf8(key + L"=" + text.substr(0, firstWordEnd) + padding +
                                  text.substr(firstWordEnd)) + "\n";
  }
  return lines;
}

// Every built-in English text.
std::map<std::wstring, std::wstring> EnglishTexts() {
  std::map<std::wstring, std::wstring> texts;
  for (const services::BuiltinText& row : services::ProgramTextRows()) texts[std::wstring(row.key)] = row.text;
  return texts;
}

// The window's buttons, column titles and filter row in German.
const std::map<std::wstring, std::wstring> kGerman = {
    {L"IDC_OPTIONS", L"Optionen"},
    {L"IDC_START", L"Starten"},
    {L"IDC_STOP", L"Anhalten"},
    {L"IDC_STATIC_DEST", L"Ziel"},
    {L"PST_OPEN_FILE", L"PST-Datei \u00f6ffnen..."},
    {L"PST_COL_SUBJECT", L"Betreff"},
    {L"PST_COL_FROM", L"Absender"},
    {L"PST_COL_TO", L"Empf\u00e4nger"},
    {L"PST_COL_DATE", L"Datum"},
    {L"PST_COL_SIZE", L"Gr\u00f6\u00dfe"},
    {L"PWX_COL_ATTACH", L"Anh\u00e4nge"},
    {L"PST_FILTER_LABEL", L"Suchen in:"},
    {L"PST_FILTER_APPLY", L"Suchen"},
    {L"PST_DATE_LABEL", L"Datum:"},
    {L"PST_DATE_PRESET_ALL", L"Gesamter Zeitraum"},
    {L"PST_EXPORT_COUNT", L"Wird exportiert: %d"},
};

class LongLabelsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    const wxRect screen = wxDisplay(0u).GetGeometry();
    if (screen.GetWidth() != 1024 || screen.GetHeight() != 600) GTEST_SKIP() << "needs a 1024 x 600 screen";
  }
  void TearDown() override {
    LocaleManager::Instance().SetLanguage(L"en");
    MainWindowTest::TearDown();
  }
  wxWindow& Control(int id) { return *frame_->content().FindWindow(id); }
  // The date filter is shown whole inside the content, right of the search button, and the
  // count shows its whole text.
  void CheckDatesShown(const std::string& when) {
    SCOPED_TRACE(when);
    const wxRect area(frame_->content().GetClientSize());
    wxWindow* dateLabel = nullptr;
    for (wxWindow* child : frame_->content().GetChildren()) {
      if (child->GetLabel() == L"Datum:") dateLabel = child;
    }
    ASSERT_NE(dateLabel, nullptr);
    for (wxWindow* control : {dateLabel, &Control(ids::kDatePreset), &Control(ids::kDateFrom), &Control(ids::kDateTo)}) {
      const wxRect rect = control->GetRect();
      EXPECT_TRUE(control->IsShown()) << control->GetLabel();
      EXPECT_TRUE(area.Contains(rect)) << control->GetLabel() << " " << rect.x << "+" << rect.width;
      EXPECT_GT(rect.x, Control(ids::kApplyFilter).GetRect().GetRight()) << control->GetLabel();
    }
    wxWindow& count = Control(ids::kExportCount);
    EXPECT_TRUE(count.GetLabel().StartsWith(L"Wird exportiert: ")) << count.GetLabel();
    EXPECT_GE(count.GetSize().GetWidth(), count.GetTextExtent(count.GetLabel()).GetWidth());
    EXPECT_TRUE(area.Contains(count.GetRect()));
    wxWindow& open = Control(ids::kAddFiles);
    EXPECT_EQ(open.GetLabel(), L"PST-Datei \u00f6ffnen...");
    EXPECT_TRUE(open.IsShown());
    EXPECT_GE(open.GetSize().GetWidth(), open.GetTextExtent(open.GetLabel()).GetWidth() + open.FromDIP(16));
    EXPECT_TRUE(area.Contains(open.GetRect())) << open.GetRect().x << "+" << open.GetRect().width;
  }
};

// Each shown button narrower than its text with the toolkit's frame, or outside the content,
// and each column of the message list narrower than its title with the header's margins.
std::vector<std::string> CutLabels(CQuorvaleDlg& frame) {
  std::vector<std::string> cut;
  wxWindow& content = frame.content();
  const wxRect area(content.GetClientSize());
  for (wxWindow* child : content.GetChildren()) {
    auto* button = dynamic_cast<wxButton*>(child);
    if (button == nullptr || !button->IsShown()) continue;
    const wxString text = wxControl::RemoveMnemonics(button->GetLabel());
    const int need = button->GetTextExtent(text).GetWidth() + button->FromDIP(16);
    const wxRect rect = button->GetRect();
    if (rect.width < need || !area.Contains(rect)) {
      cut.push_back(text.utf8_string() + " " + std::to_string(rect.width) + " of " + std::to_string(need));
    }
  }
  CThumbsListCtrl& list = frame.list();
  for (int column = 0; column < list.GetColumnCount(); ++column) {
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    list.GetColumn(column, item);
    const int need = list.GetTextExtent(item.GetText()).GetWidth() + list.FromDIP(10);
    if (list.GetColumnWidth(column) < need) {
      cut.push_back(item.GetText().utf8_string() + " " + std::to_string(list.GetColumnWidth(column)) +
                    " of " + std::to_string(need));
    }
  }
  return cut;
}

TEST_F(LongLabelsTest, ButtonsAndColumnTitlesTakeTheWidthOfTheirTexts) {
  struct Case {
    const char* name;
    std::map<std::wstring, std::wstring> texts;
    int percentLonger;
  };
  const Case cases[] = {{"English a fifth longer", EnglishTexts(), 20},
                        {"German an eighth longer", kGerman, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring code = L"long-" + std::to_wstring(::getpid());
    const LanguageFileBesideProgram language(code, "APP_LANGUAGE=Long\n" + LongerTexts(c.texts, c.percentLonger));
    LocaleManager::Instance().SetLanguage(code);
    if (frame_ == nullptr) {
      MakeWindow(kEnron.wstring());
    } else {
      frame_->ApplyLanguage();
    }
    ASSERT_TRUE(PumpUntil([this] { return !frame_->IsOpening() && frame_->panel().currentFolder() >= 0; }, 60s));
    frame_->Raise();
    PumpFor(300ms);
    EXPECT_TRUE(CutLabels(*frame_).empty()) << ::testing::PrintToString(CutLabels(*frame_));
    // The search field keeps room for a short word; the search label gives way first.
    EXPECT_GE(frame_->content().FindWindow(ids::kSearchEdit)->GetSize().GetWidth(), 70);
  }
}

TEST_F(LongLabelsTest, TheDateFilterStaysAtTheStartAndAfterALanguageChange) {
  const std::wstring code = kFullGerman;
  LocaleManager& languages = LocaleManager::Instance();
  languages.RescanLanguages();
  ASSERT_EQ(languages.languageList().count(code), 1u) << "no language file beside the test";
  languages.SetLanguage(code);
  MakeWindow();
  frame_->Raise();
  PumpFor(300ms);
  CheckDatesShown("at the start");

  languages.SetLanguage(L"en");
  frame_->ApplyLanguage();
  PumpFor(300ms);
  EXPECT_TRUE(Control(ids::kDateFrom).IsShown()) << "in English";
  languages.SetLanguage(code);
  frame_->ApplyLanguage();
  PumpFor(300ms);
  CheckDatesShown("after a language change");
}

}  // namespace

TEST_F(LongLabelsTest, ARangeTheDateFilterCannotShowFiltersNothing) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  const std::wstring code = L"too-long-" + std::to_wstring(::getpid());
  const LanguageFileBesideProgram tooLong(code, kTooLong);
  MakeWindow(kEnron.wstring());
  frame_->Raise();
  ASSERT_TRUE(ChosenFolderReadWhole(11));
  AttachmentExportPanel& panel = frame_->panel();
  CThumbsListCtrl& list = frame_->list();
  const long all = list.GetItemCount();
  // The mailbox's messages are years old: the last 30 days leave them out.
  auto& preset = dynamic_cast<wxChoice&>(Control(ids::kDatePreset));
  preset.SetSelection(2);
  panel.OnDatePresetChanged();
  const long recent = list.GetItemCount();
  ASSERT_LT(recent, all);

  // Where the date filter has no room, its range filters nothing, also when the list is filled
  // anew; where it is shown again, it filters again.
  LocaleManager& languages = LocaleManager::Instance();
  languages.SetLanguage(code);
  frame_->ApplyLanguage();
  PumpFor(300ms);
  ASSERT_FALSE(preset.IsShown());
  EXPECT_EQ(list.GetItemCount(), all);
  panel.ApplyFilters();
  EXPECT_EQ(list.GetItemCount(), all);
  languages.SetLanguage(L"en");
  frame_->ApplyLanguage();
  PumpFor(300ms);
  ASSERT_TRUE(preset.IsShown());
  EXPECT_EQ(preset.GetSelection(), 2);
  EXPECT_EQ(list.GetItemCount(), recent);
}
