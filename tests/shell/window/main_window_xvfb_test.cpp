// The real main window on an X server: it opens a fixture mailbox into its folder tree with
// counts, refuses what is no mailbox, and leaves a screenshot in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/textctrl.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/treectrl.h>

#include "mail/archive/mailbox_file_check.h"
#include "shell/window/export_panel.h"
#include "shell/window/main_frame.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace xvfbtest;

// Waits on PumpUntil for TreeCounted(11) before reading any row text, so the checks below run
// against a tree whose folder rows already carry their counts.
TEST_F(MainWindowTest, CommandLineMailboxOpensIntoCountedTree) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  MakeWindow(kEnron.wstring());
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  const auto texts = TreeTexts(*frame_->panel().tree());
  EXPECT_TRUE(Contains(texts, L"Personal (47)"));
  EXPECT_TRUE(Contains(texts, L"TW-Commercial Group (14)"));
  EXPECT_TRUE(Contains(texts, L"Sent Items (2)"));
  EXPECT_TRUE(Contains(texts, L"Deleted Items (0)"));
  // The export count is polled with its own five-second limit, and on failure the label it last
  // showed is printed.
  ASSERT_TRUE(PumpUntil([this] { return Label(ids::kExportCount) == L"Will be exported: 71"; },
                        std::chrono::seconds(5)))
      << Label(ids::kExportCount);
  EXPECT_GE(frame_->panel().currentFolder(), 0);  // the first folder with mail is selected
  ASSERT_TRUE(PumpUntil([this] { return !frame_->panel().IsLoadingMessages(); }));
  EXPECT_TRUE(frame_->content().FindWindow(ids::kAddFiles)->IsEnabled());
  EXPECT_FALSE(frame_->content().FindWindow(ids::kProgress)->IsShown());
  // A predicate that is never true turns PumpUntil into a fixed 300 ms event pump, so pending
  // paints reach the window before the screenshot is taken.
  PumpUntil([] { return false; }, std::chrono::milliseconds(300));  // let it repaint
  SaveScreenshot(*frame_, TAMBLET_SCREENSHOT);
  EXPECT_TRUE(fs::exists(TAMBLET_SCREENSHOT));
}

// The longest word of a subject, to search for.
wxString LongestWord(const wxString& text) {
  wxString best;
  wxString word;
  // The extra space ends the last word with a non-alphanumeric character, so it is measured too;
  // for example "Re: Q3 budget" yields the words "Re", "Q3" and "budget" and returns "budget".
  for (const wxUniChar c : text + L" ") {
    if (wxIsalnum(c)) {
      word += c;
    } else {
      // The strict comparison keeps the first of several words of equal length.
      if (word.length() > best.length()) best = word;
      word.clear();
    }
  }
  return best;
}

TEST_F(MainWindowTest, FolderRowsFilterBySubjectAndDate) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  MakeWindow(kEnron.wstring());
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  AttachmentExportPanel& panel = frame_->panel();
  CThumbsListCtrl& list = frame_->list();
  wxTreeCtrl& tree = *panel.tree();
  const wxTreeItemId personal = FindFolderItem(tree, L"Personal (");
  ASSERT_TRUE(personal.IsOk());
  tree.SelectItem(personal);
  EXPECT_TRUE(tree.GetSelection() == personal);
  // Counts the folder's message indices held by the archive, not the list rows, so it reaches 47
  // whatever the filters hide.
  const auto cached = [&] {
    return panel.archive().GetFolderMessageIndices(panel.currentFolder()).size();
  };
  ASSERT_TRUE(PumpUntil([&] { return cached() == 47 && !panel.IsLoadingMessages(); }));
  // The only-with-attachments box starts checked.
  auto* onlyWithAttach =
      dynamic_cast<wxCheckBox*>(frame_->content().FindWindow(ids::kOnlyWithAttach));
  // With the box checked, the list shows some of the folder's 47 messages but not all, and no row
  // in column 5 reads "0".
  ASSERT_TRUE(onlyWithAttach != nullptr && onlyWithAttach->GetValue());
  EXPECT_GT(list.GetItemCount(), 0);
  EXPECT_LT(list.GetItemCount(), 47);
  for (const wxString& count : ColumnTexts(list, 5)) EXPECT_NE(count, L"0");
  // Unchecking the box changes nothing on its own; only ApplyFilters rebuilds the list, which then
  // shows all 47 rows.
  onlyWithAttach->SetValue(false);
  panel.ApplyFilters();
  ASSERT_EQ(list.GetItemCount(), 47);
  EXPECT_EQ(list.GetColumnCount(), 6);
  EXPECT_FALSE(frame_->content().FindWindow(ids::kProgress)->IsShown());
  const std::vector<wxString> subjects = ColumnTexts(list, 0);

  // Subject text, typed in capitals: the list keeps the rows whose subject holds it.
  const wxString word = LongestWord(subjects.front());
  ASSERT_FALSE(word.empty());
  // The expected count is taken from the unfiltered subject column with both sides lower-cased,
  // matching the case-blind search.
  const auto expected = std::count_if(subjects.begin(), subjects.end(), [&](const wxString& s) {
    return s.Lower().Contains(word.Lower());
  });
  auto* search = dynamic_cast<wxTextCtrl*>(frame_->content().FindWindow(ids::kSearchEdit));
  auto* kind = dynamic_cast<wxChoice*>(frame_->content().FindWindow(ids::kSearchKind));
  ASSERT_TRUE(search != nullptr && kind != nullptr);
  kind->SetSelection(0);
  // Surrounding spaces and capitals check that the search text is trimmed and compared without
  // case.
  search->SetValue(L"  " + word.Upper() + L" ");
  EXPECT_EQ(list.GetItemCount(), 47);  // nothing happens before Apply
  panel.ApplyFilters();
  EXPECT_EQ(list.GetItemCount(), expected);
  EXPECT_LT(list.GetItemCount(), 47);
  for (const wxString& subject : ColumnTexts(list, 0)) {
    EXPECT_TRUE(subject.Lower().Contains(word.Lower())) << subject;
  }
  // The search is cleared so the date step below filters on dates alone.
  search->Clear();

  // One local day: the rows delivered that day and those without a date.
  brantic::PstMessageInfo first;
  const std::vector<int32_t> folderRows =
      panel.archive().GetFolderMessageIndices(panel.currentFolder());
  ASSERT_TRUE(panel.GetMessageRow(folderRows.front(), first));
  ASSERT_NE(first.deliveryTime, 0u);
  // Converts FILETIME ticks of 100 ns since 1601 to Unix seconds, then to local time; for example
  // 132,000,000,000,000,000 ticks / 10,000,000 = 13,200,000,000 s, minus 11,644,473,600 gives
  // 1,555,526,400.
  const auto localDay = [](uint64_t filetime) {
    const time_t seconds = static_cast<time_t>(filetime / 10'000'000 - 11'644'473'600ULL);
    std::tm local{};
    localtime_r(&seconds, &local);
    return wxDateTime(local);
  };
  const wxDateTime day = localDay(first.deliveryTime).GetDateOnly();
  long sameDay = 0;
  for (int32_t cacheIndex : folderRows) {
    brantic::PstMessageInfo row;
    ASSERT_TRUE(panel.GetMessageRow(cacheIndex, row));
    // Rows without a delivery time are counted as well, because a date range lets undated rows
    // through.
    if (row.deliveryTime == 0 || localDay(row.deliveryTime).GetDateOnly() == day) ++sameDay;
  }
  auto* preset = dynamic_cast<wxChoice*>(frame_->content().FindWindow(ids::kDatePreset));
  ASSERT_TRUE(preset != nullptr);
  // The preset starts at 0 so that the switch checked after OnDateChanged can only come from the
  // picker edit.
  preset->SetSelection(0);
  for (int id : {ids::kDateFrom, ids::kDateTo}) {
    dynamic_cast<wxDatePickerCtrl*>(frame_->content().FindWindow(id))->SetValue(day);
  }
  panel.OnDateChanged();
  EXPECT_EQ(preset->GetSelection(), 4);  // a picker edit makes the preset Custom
  EXPECT_EQ(list.GetItemCount(), sameDay);
  EXPECT_GT(sameDay, 0);
  PumpUntil([] { return false; }, std::chrono::milliseconds(300));
  SaveScreenshot(*frame_, fs::path(TAMBLET_SCREENSHOT).parent_path() / "message-list.png");

  // The attachments box is still unchecked, so leaving the date range brings back every one of the
  // folder's 47 rows.
  preset->SetSelection(0);  // All time
  panel.OnDatePresetChanged();
  EXPECT_EQ(list.GetItemCount(), 47);
  EXPECT_EQ(preset->GetSelection(), 0);

  // Stopping a page load that is not running leaves another job's busy display alone.
  wxWindow* progress = frame_->content().FindWindow(ids::kProgress);
  // The busy display is raised by the frame, not by a page load, so StopMessageLoading has no load
  // of its own to end; ShowBusy(false) restores the window for the later tests.
  frame_->ShowBusy(true, L"busy elsewhere");
  panel.StopMessageLoading();
  EXPECT_TRUE(progress->IsShown());
  frame_->ShowBusy(false);
}

// The window starts with no mailbox and then opens a text file; exactly one message box must
// appear, the open and start buttons stay enabled and the tree stays empty.
TEST_F(MainWindowTest, DamagedMailboxShowsEngineErrorAndStaysUsable) {
  const fs::path damaged = runtime_.path() / "damaged.pst";
  std::ofstream(damaged) << "not a mailbox at all";
  BoxCatcher boxes;
  MakeWindow();
  frame_->OpenArchive(damaged);
  ASSERT_TRUE(PumpUntil([&] { return !frame_->IsOpening() && !boxes.messages.empty(); }));
  ASSERT_EQ(boxes.messages.size(), 1u);
  EXPECT_FALSE(boxes.messages[0].empty());
  EXPECT_TRUE(frame_->content().FindWindow(ids::kAddFiles)->IsEnabled());
  EXPECT_TRUE(frame_->content().FindWindow(ids::kStart)->IsEnabled());
  EXPECT_TRUE(TreeTexts(*frame_->panel().tree()).empty());

  // Returns instead of skipping, so the damaged-file half still counts when the fixture is absent.
  if (!fs::exists(kEnron)) return;
  frame_->OpenArchive(kEnron);
  EXPECT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
}

TEST_F(MainWindowTest, FailedOpenLeavesTheOpenMailboxInTheWindow) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  MakeWindow(kEnron.wstring());
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  AttachmentExportPanel& panel = frame_->panel();
  CThumbsListCtrl& list = frame_->list();
  wxTreeCtrl& tree = *panel.tree();
  ASSERT_TRUE(PumpUntil([&] { return panel.currentFolder() >= 0 && !panel.IsLoadingMessages(); }));
  // A folder other than the one chosen on the open, and a message in it.
  const int32_t firstChosen = panel.currentFolder();
  wxString name = L"Personal (";
  // Takes Personal unless it is already the selected folder, so the chosen folder always differs
  // from the one picked at open.
  if (tree.GetSelection() == FindFolderItem(tree, name)) name = L"TW-Commercial Group (";
  const wxTreeItemId chosen = FindFolderItem(tree, name);
  ASSERT_TRUE(chosen.IsOk());
  tree.SelectItem(chosen);
  const int32_t folder = panel.currentFolder();
  ASSERT_NE(folder, firstChosen);
  ASSERT_TRUE(PumpUntil([&] { return !panel.IsLoadingMessages() && list.GetItemCount() > 1; }));
  // Selecting row 1 gives the later checks a selection that must survive the failed opens.
  list.SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  PumpFor(std::chrono::milliseconds(100));
  const long rows = list.GetItemCount();
  const wxString subject = list.GetItemText(1);

  // No mailbox at all: the error, and nothing of the open mailbox is let go.
  const fs::path text = runtime_.path() / "x.pst";
  std::ofstream(text) << "not a mailbox at all";
  BoxCatcher boxes;
  frame_->OpenArchive(text);
  // Checked straight after the call, before any pumping: the file is rejected without an open ever
  // starting.
  EXPECT_FALSE(frame_->IsOpening());  // refused before any open starts
  ASSERT_TRUE(PumpUntil([&] { return !frame_->IsOpening() && !boxes.messages.empty(); }));
  ASSERT_EQ(boxes.messages.size(), 1u);
  // The message is the exact signature-check text, which shows the file was rejected by that
  // check.
  EXPECT_EQ(boxes.messages[0], wxString::FromUTF8(kInvalidSignatureText));
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(panel.archive().isOpen);
  EXPECT_EQ(panel.archive().path, kEnron);
  EXPECT_EQ(panel.currentFolder(), folder);
  EXPECT_TRUE(tree.GetSelection() == chosen);
  EXPECT_EQ(list.GetItemCount(), rows);
  EXPECT_EQ(list.GetFirstSelected(), 1);
  EXPECT_EQ(list.GetItemText(1), subject);

  // A mailbox header over a cut file fails on the open: the mailbox stays on its folder, also
  // while the open is tried.
  const fs::path damaged = runtime_.path() / "damaged.pst";
  // Copying and cutting to 4096 bytes keeps the mailbox header, so the file passes the signature
  // check and fails only during the open itself.
  fs::copy_file(kEnron, damaged);
  fs::resize_file(damaged, 4096);
  frame_->OpenArchive(damaged);
  // Checked before pumping, while the open is still being tried, to show the tree and list are not
  // cleared when it starts.
  EXPECT_EQ(TreeTexts(tree).size(), 11u);
  EXPECT_EQ(list.GetItemCount(), rows);
  ASSERT_TRUE(PumpUntil([&] { return boxes.messages.size() == 2; }));
  // After the failure the tree must be counted again and loading must finish before the archive
  // and folder are compared.
  ASSERT_TRUE(PumpUntil([&] { return TreeCounted(11) && !panel.IsLoadingMessages(); }));
  EXPECT_EQ(panel.archive().path, kEnron);
  EXPECT_TRUE(panel.archive().isOpen);
  EXPECT_EQ(panel.currentFolder(), folder);
  EXPECT_TRUE(WholeFolderRowText(tree, tree.GetSelection()).StartsWith(name));
}

// A text file as the startup path, a direct OpenArchive of it, and a route to a file in a missing
// folder must neither start an open nor show any message box.
TEST_F(MainWindowTest, WhatIsNoMailboxIsIgnored) {
  const fs::path text = runtime_.path() / "note.txt";
  std::ofstream(text) << "x";
  BoxCatcher boxes;
  MakeWindow(text.wstring());
  frame_->OpenArchive(text);
  frame_->RoutePath(runtime_.path() / "missing-folder" / "x.doc");
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_FALSE(frame_->IsOpening());
  EXPECT_TRUE(boxes.messages.empty());
}

// A folder as the startup path is scanned for mailboxes; the upper-case extension of the copy must
// still be found, and the wait ends only when scanning is over and the tree is counted.
TEST_F(MainWindowTest, FolderOnTheCommandLineIsScannedAndItsMailboxOpened) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  const fs::path folder = runtime_.path() / "mailboxes";
  fs::create_directories(folder);
  fs::copy_file(kEnron, folder / "copy.PST");
  MakeWindow(folder.wstring());
  ASSERT_TRUE(PumpUntil([this] { return !frame_->IsScanning() && TreeCounted(11); }));
}

TEST_F(MainWindowTest, FileListKeepsFullPathsBesideFileNameRows) {
  MakeWindow();
  CThumbsListCtrl& list = frame_->list();
  const int generation = list.generation();
  // The generation counter advances on every RemoveAllFiles, even when there are no rows to
  // remove.
  list.RemoveAllFiles();  // empty: nothing to delete, still a new generation
  EXPECT_EQ(list.generation(), generation + 1);
  list.AddFile(L"/home/u/mail/first.pst");
  list.AddFile(L"second.ost");
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetItemText(0), L"first.pst");
  EXPECT_EQ(list.GetItemText(1), L"second.ost");  // no separator: the whole path
  // The first added file becomes the selected row, and GetSelectedPath returns its full path, not
  // the shown file name.
  EXPECT_TRUE(list.IsSelected(0));
  EXPECT_FALSE(list.IsSelected(1));
  EXPECT_EQ(list.GetSelectedPath(), L"/home/u/mail/first.pst");
  EXPECT_EQ(list.GetPath(1), L"second.ost");
  // An index past the last row yields an empty path rather than failing.
  EXPECT_EQ(list.GetPath(2), L"");
  list.SetViewMode(2, false);
  const int icon = list.GetFileIconIndex(L"a.JPG");
  EXPECT_EQ(list.GetFileIconIndex(L"b.JPG"), icon);  // one key per extension
  // After removal, index 0 is out of range as well and gives an empty path.
  list.RemoveAllFiles();
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetPath(0), L"");
}

}  // namespace

