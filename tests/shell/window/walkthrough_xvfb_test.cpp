// The main road driven as a user would, with a screenshot of each step kept in the build
// folder: open a mailbox, choose a folder, page and filter its messages, preview one, choose
// a destination, Start, read the result; then Stop an export and find the window usable.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "services/locale_manager.h"
#include "shell/window/about_dialog.h"
#include "shell/window/export_panel.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/preview_web_view.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

wxPoint Center(const wxRect& rect) { return {rect.x + rect.width / 2, rect.y + rect.height / 2}; }
// A point inside a list row's first column, which is always in view.
wxPoint RowPoint(const wxRect& row) { return {row.x + 40, row.y + row.height / 2}; }

class WalkthroughTest : public MainWindowTest {
 protected:
  wxWindow& Control(int id) { return *frame_->content().FindWindow(id); }
  void Click(int id) { ClickAt(Control(id), Center(wxRect(Control(id).GetClientSize()))); }
  // A button pressed with no events run before or after it.
  void Press(int id) {
    wxCommandEvent press(wxEVT_BUTTON, id);
    press.SetEventObject(&Control(id));
    Control(id).ProcessWindowEvent(press);
  }
  void TypeInto(int id, const wxString& text) {
    Click(id);
    wxUIActionSimulator input;
    if (auto* edit = dynamic_cast<wxTextEntry*>(&Control(id))) edit->SelectAll();
    if (!text.empty()) input.Text(text.utf8_str());
    else input.Char(WXK_DELETE);
    PumpFor(100ms);
  }
  void Shot(const std::string& name) {
    PumpFor(300ms);
    SaveScreenshot(*frame_, ScreenshotPath("walkthrough-" + name + ".png"));
  }
  // Waits for the result box of an export.
  wxString ExportBox(BoxCatcher& boxes) {
    EXPECT_TRUE(PumpUntil([&] { return !boxes.messages.empty(); }, 60s));
    return boxes.messages.empty() ? wxString() : boxes.messages.back();
  }
};

TEST_F(WalkthroughTest, OpenBrowsePreviewExportAndStop) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  MakeWindow(kEnron.wstring());
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  Shot("1-opened");

  // A folder, chosen with the mouse.
  AttachmentExportPanel& panel = frame_->panel();
  wxTreeCtrl& tree = *panel.tree();
  const wxTreeItemId personal = FindFolderItem(tree, L"Personal (");
  ASSERT_TRUE(personal.IsOk());
  wxRect itemRect;
  ASSERT_TRUE(tree.GetBoundingRect(personal, itemRect, true));
  ClickAt(tree, Center(itemRect));
  ASSERT_TRUE(PumpUntil([&] { return tree.GetSelection() == personal; }, 5s));
  ASSERT_TRUE(PumpUntil([&] {
    return panel.archive().GetFolderMessageIndices(panel.currentFolder()).size() == 47 &&
           !panel.IsLoadingMessages();
  }));
  auto& onlyWithAttach = dynamic_cast<wxCheckBox&>(Control(ids::kOnlyWithAttach));
  Click(ids::kOnlyWithAttach);
  ASSERT_TRUE(PumpUntil([&] { return !onlyWithAttach.GetValue(); }, 5s));
  CThumbsListCtrl& list = frame_->list();
  ASSERT_TRUE(PumpUntil([&] { return list.GetItemCount() == 47; }, 5s));

  // Paging down to the list's end and back.
  list.EnsureVisible(list.GetItemCount() - 1);
  PumpFor(200ms);
  EXPECT_GT(list.GetTopItem(), 0);
  Shot("2-folder-paged");
  list.EnsureVisible(0);

  // Subject filter, typed and applied.
  const wxString subject = list.GetItemText(0, 0);
  const wxString word = subject.BeforeFirst(L' ');
  TypeInto(ids::kSearchEdit, word);
  Click(ids::kApplyFilter);
  ASSERT_TRUE(PumpUntil([&] { return list.GetItemCount() < 47; }, 5s));
  for (const wxString& text : ColumnTexts(list, 0)) EXPECT_TRUE(text.Lower().Contains(word.Lower()));
  Shot("3-filtered");
  TypeInto(ids::kSearchEdit, L"");
  Click(ids::kApplyFilter);
  ASSERT_TRUE(PumpUntil([&] { return list.GetItemCount() == 47; }, 5s));

  // A message selected with the mouse shows in the preview.
  ASSERT_TRUE(PumpUntil([this] { return frame_->previewHost().HasWindow(); }, 10s));
  wxRect firstRow;
  ASSERT_TRUE(list.GetItemRect(0, firstRow));
  ClickAt(list, RowPoint(firstRow));
  ASSERT_TRUE(PumpUntil([this] { return !frame_->previewRequests().shownFolder().empty(); }, 15s));
  const fs::path shownFolder = frame_->previewRequests().shownFolder();
  EXPECT_TRUE(fs::exists(shownFolder / "preview.html"));
  wxWebView& view = PreviewWebView(*frame_);
  ASSERT_TRUE(PumpUntil([&] { return view.GetCurrentURL().Contains(L"pst_preview"); }, 15s));
  ASSERT_TRUE(PumpUntil([&] { return !view.IsBusy(); }, 15s));
  Shot("4-preview");
  // The next message's page replaces it, and its folder goes.
  wxRect secondRow;
  ASSERT_TRUE(list.GetItemRect(1, secondRow));
  ClickAt(list, RowPoint(secondRow));
  ASSERT_TRUE(PumpUntil([&] { return frame_->previewRequests().shownFolder() != shownFolder; }, 15s));
  EXPECT_FALSE(fs::exists(shownFolder));

  // Every folder is checked; a destination typed in; Start.
  EXPECT_EQ(Label(ids::kExportCount), L"Will be exported: 71");
  const fs::path destination = runtime_.path() / "out";
  fs::create_directories(destination);
  TypeInto(ids::kDestination, destination.wstring());
  EXPECT_EQ(dynamic_cast<wxComboBox&>(Control(ids::kDestination)).GetValue(), destination.wstring());
  BoxCatcher boxes;
  Click(ids::kStart);
  const wxString done = ExportBox(boxes);
  EXPECT_TRUE(done.EndsWith(L" attachments extracted to:\r\n" + destination.wstring())) << done;
  long written = 0;
  ASSERT_TRUE(done.BeforeFirst(L' ').ToLong(&written)) << done;
  EXPECT_GT(written, 0);
  EXPECT_EQ(CountExportedFiles(destination), written);
  EXPECT_TRUE(fs::exists(destination / "attachments-report.csv"));
  EXPECT_EQ(Label(ids::kStart), L"Start");
  EXPECT_FALSE(Control(ids::kProgress).IsShown());
  Shot("5-exported");

  // Stop pressed at once: the export ends cleanly with the stopped box, and a folder switch
  // meanwhile does not hold the window up.
  const fs::path second = runtime_.path() / "second";
  fs::create_directories(second);
  TypeInto(ids::kDestination, second.wstring());
  boxes.messages.clear();
  Press(ids::kStart);
  EXPECT_EQ(Label(ids::kStart), L"Stop");
  EXPECT_TRUE(Control(ids::kProgress).IsShown());
  EXPECT_FALSE(Control(ids::kAddFiles).IsEnabled());
  const auto switchStart = std::chrono::steady_clock::now();
  tree.SelectItem(FindFolderItem(tree, L"Sent Items ("));
  EXPECT_LT(std::chrono::steady_clock::now() - switchStart, 2s);
  Press(ids::kStart);  // no events run in between: the export is still on
  const wxString stopped = ExportBox(boxes);
  EXPECT_TRUE(stopped.StartsWith(L"Extraction stopped. ")) << stopped;
  EXPECT_TRUE(stopped.EndsWith(second.wstring())) << stopped;
  EXPECT_EQ(Label(ids::kStart), L"Start");
  EXPECT_TRUE(Control(ids::kAddFiles).IsEnabled());
  EXPECT_FALSE(Control(ids::kProgress).IsShown());
  Shot("6-stopped");
}

TEST_F(WalkthroughTest, StartWithoutDestinationOrSelectionWarns) {
  BoxCatcher boxes;
  MakeWindow();
  frame_->OnStart();
  ASSERT_EQ(boxes.messages.size(), 1u);
  EXPECT_EQ(boxes.messages[0], L"Please select destination folder!");
  dynamic_cast<wxComboBox&>(Control(ids::kDestination)).SetValue(runtime_.path().wstring());
  frame_->OnStart();
  ASSERT_EQ(boxes.messages.size(), 2u);
  EXPECT_EQ(boxes.messages[1], L"Please Add File(s) before start!");
  EXPECT_FALSE(Control(ids::kProgress).IsShown());
  EXPECT_FALSE(frame_->panel().IsExporting());
}

TEST_F(WalkthroughTest, DestinationComesBackInTheNextWindowAndKeepsItsTextAcrossTexts) {
  MakeWindow();
  auto* combo = &dynamic_cast<wxComboBox&>(Control(ids::kDestination));
  EXPECT_EQ(combo->GetString(0), L"Overwrite original files");
  const wxString folder = runtime_.path().wstring();
  combo->SetValue(folder);
  const unsigned entries = combo->GetCount();
  frame_->ApplyLanguage();
  EXPECT_EQ(combo->GetValue(), folder);
  EXPECT_EQ(combo->GetCount(), entries);
  frame_->Close(true);
  PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, 5s);

  MakeWindow();
  combo = &dynamic_cast<wxComboBox&>(Control(ids::kDestination));
  EXPECT_EQ(combo->GetValue(), folder);
  ASSERT_EQ(combo->GetCount(), 2u);  // the overwrite entry and the saved folder
  EXPECT_EQ(combo->GetString(1), folder);
  combo->SetSelection(0);  // the overwrite entry is never saved
  frame_->Close(true);
  PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, 5s);
  MakeWindow();
  EXPECT_EQ(dynamic_cast<wxComboBox&>(Control(ids::kDestination)).GetValue(), folder);
}

TEST(AboutBox, ShowsTheProductLineAndBothCopyrightLines) {
  const auto text = [](const wchar_t* key) { return LocaleManager::Instance().GetText(key); };
  auto* about = new CAboutDlg(nullptr);
  EXPECT_EQ(about->GetTitle(), text(L"APP_NAME"));
  EXPECT_EQ(about->FindWindow(10081)->GetLabel(), text(L"APP_NAME") + L" " + text(L"APP_VER"));
  EXPECT_EQ(about->FindWindow(1007)->GetLabel(), L"Copyright (c) Tamblet developers.");
  EXPECT_EQ(about->FindWindow(1026)->GetLabel(), L"All rights reserved.");
  about->Destroy();
}

}  // namespace
