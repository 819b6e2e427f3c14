// The window reached from every control: the menus, F10 and F1 with the focus in the message
// list, and the list's own keys beside them.
#include <gtest/gtest.h>

#include <functional>

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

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

// Keeps the menu commands the frame gets; the help pages are not opened.
class MenuCommandLog : public wxEvtHandler {
 public:
  MenuCommandLog() {
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
      commands.push_back(event.GetId());
      if (event.GetId() != ids::MenuItemId(ids::kHelpContents)) event.Skip();
    });
  }
  std::vector<int> commands;
};

class WindowReachTest : public MainWindowTest {
 protected:
  CThumbsListCtrl& list() { return frame_->list(); }
  // Enron's "Personal" folder listed whole in the raised window, the focus in the control
  // that focus() gives.
  void ListPersonalFolder(const std::function<wxWindow&()>& focus) {
    MakeWindow(kEnron.wstring());
    ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
    AttachmentExportPanel& panel = frame_->panel();
    dynamic_cast<wxCheckBox&>(*frame_->content().FindWindow(ids::kOnlyWithAttach)).SetValue(false);
    panel.tree()->SelectItem(FindFolderItem(*panel.tree(), L"Personal ("));
    ASSERT_TRUE(PumpUntil([&] { return list().GetItemCount() == 47 && !panel.IsLoadingMessages(); }));
    frame_->Raise();
    focus().SetFocus();
  }
  // The same with the focus on the list's first row.
  void FocusPersonalFolder() {
    ASSERT_NO_FATAL_FAILURE(ListPersonalFolder([this]() -> wxWindow& { return list(); }));
    list().Select(0);
    list().Focus(0);
    PumpFor(200ms);
  }
};

TEST_F(WindowReachTest, MenusAndF1WorkWithTheFocusInTheMessageList) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  FocusPersonalFolder();
  int menusOpened = 0;
  frame_->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    ++menusOpened;
    event.Skip();
  });
  MenuCommandLog log;
  frame_->PushEventHandler(&log);
  struct Case {
    const char* name;
    int key, modifiers;
  };
  const Case opening[] = {{"Alt+F", 'F', wxMOD_ALT},
                          {"Alt+V", 'V', wxMOD_ALT},
                          {"Alt+H", 'H', wxMOD_ALT},
                          {"F10", WXK_F10, 0}};
  for (const Case& c : opening) {
    const int before = menusOpened;
    PressKey(c.key, c.modifiers);
    EXPECT_GT(menusOpened, before) << c.name;
    // The arrows go to the open menu, not to the list.
    PressKey(WXK_DOWN);
    PressKey(WXK_DOWN);
    PressKey(WXK_ESCAPE);
    PressKey(WXK_ESCAPE);
    EXPECT_EQ(list().GetFocusedItem(), 0) << c.name;
    list().SetFocus();
    PumpFor(100ms);
  }
  const auto helpContentsSent = [&log] {
    return std::count(log.commands.begin(), log.commands.end(), ids::MenuItemId(ids::kHelpContents));
  };
  PressKey(WXK_F1);
  EXPECT_EQ(helpContentsSent(), 1);
  // F10 takes the keyboard to the menu bar: Left goes round to Help, Enter picks its first item.
  PressKey(WXK_F10);
  PressKey(WXK_LEFT);
  PressKey(WXK_RETURN);
  EXPECT_EQ(helpContentsSent(), 2);
  EXPECT_EQ(list().GetFocusedItem(), 0);
  list().SetFocus();
  PumpFor(100ms);
  // The list's own keys still move in it.
  PressKey(WXK_DOWN);
  EXPECT_EQ(list().GetFocusedItem(), 1);
  PressKey(WXK_END);
  EXPECT_EQ(list().GetFocusedItem(), 46);
  frame_->PopEventHandler();
}

TEST_F(WindowReachTest, FirstDownAfterTabbingIntoAFreshListSelectsTheFirstMessage) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  ASSERT_NO_FATAL_FAILURE(ListPersonalFolder([this]() -> wxWindow& { return *frame_->panel().tree(); }));
  PumpFor(200ms);
  PressKey(WXK_TAB);
  ASSERT_TRUE(list().HasFocus() || (wxWindow::FindFocus() != nullptr &&
                                    wxWindow::FindFocus()->GetParent() == &list()));
  EXPECT_EQ(list().GetSelectedItemCount(), 0);
  // The focus mark is on a row before any key.
  EXPECT_EQ(list().GetFocusedItem(), 0);
  PressKey(WXK_DOWN);
  EXPECT_EQ(list().GetFirstSelected(), 0);
  EXPECT_EQ(list().GetSelectedItemCount(), 1);
  PressKey(WXK_DOWN);
  EXPECT_EQ(list().GetFirstSelected(), 1);
}

TEST_F(WindowReachTest, ALanguageChangeRelabelsTheColumnsAndHintsAtOnceAndCutsNoLabel) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  LocaleManager& languages = LocaleManager::Instance();
  languages.RescanLanguages();
  ASSERT_EQ(languages.languageList().count(L"de"), 1u) << "no language file beside the test";
  EXPECT_EQ(languages.languageList().count(L"en"), 1u);  // English stays a choice
  FocusPersonalFolder();
  languages.SetLanguage(L"de");
  frame_->ApplyLanguage();
  PumpFor(200ms);
  wxListItem title;
  title.SetMask(wxLIST_MASK_TEXT);
  list().GetColumn(0, title);
  EXPECT_EQ(title.GetText(), L"Betreff");
  auto& otherExtensions = dynamic_cast<wxTextCtrl&>(*frame_->content().FindWindow(ids::kExtMore));
  EXPECT_EQ(otherExtensions.GetHint(), L"Andere (z. B. .txt;.rtf):");
  wxWindow& label = *frame_->content().FindWindow(ids::kDestinationLabel);
  EXPECT_GE(label.GetSize().GetWidth(), label.GetBestSize().GetWidth()) << label.GetLabel();
  // The field beside it starts after the label.
  EXPECT_GE(frame_->content().FindWindow(ids::kDestination)->GetPosition().x,
            label.GetRect().GetRight());
  languages.SetLanguage(L"en");
  frame_->ApplyLanguage();
  list().GetColumn(0, title);
  EXPECT_EQ(title.GetText(), L"Subject");
  EXPECT_EQ(otherExtensions.GetHint(), L"Other (e.g. .txt;.rtf):");
}

}  // namespace
