// The window's toolkit-free decisions: which messages stay selected over a refill, what the
// preview shows, the keys the window answers itself, when a handed mailbox waits, and the
// folder picker's outcomes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "shell/window/chooser_title.h"
#include "shell/window/folder_pick.h"
#include "shell/window/mailbox_path.h"
#include "shell/window/message_selection.h"
#include "shell/window/window_keys.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(CarrySelection, TheSameMessagesStaySelectedWhereverTheRefillPutsThem) {
  struct Case {
    const char* name;
    std::vector<int32_t> oldRows;
    std::vector<long> selected;
    std::vector<int32_t> newRows;
    std::vector<long> expected;
  };
  const Case cases[] = {
      // A filter drops the rows before the selection: the rows move up, the messages stay.
      {"filter moves rows", {10, 11, 12, 13, 14}, {3, 4}, {11, 13, 14}, {1, 2}},
      // A filtered-out message leaves the selection; the position it had is not reused.
      {"filtered out", {10, 11, 12}, {1}, {10, 12}, {}},
      {"partly filtered out", {10, 11, 12}, {0, 1}, {12, 11}, {1}},
      // Clearing the search brings rows back in front of the selection.
      {"rows come back", {12}, {0}, {10, 11, 12}, {2}},
      {"nothing selected", {10, 11}, {}, {10, 11}, {}},
      {"rows past the end ignored", {10}, {-1, 5}, {10}, {}},
      {"emptied list", {10, 11}, {0}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CarrySelection(c.oldRows, c.selected, c.newRows), c.expected) << c.name;
  }
}

TEST(PreviewForSelection, KeepsItsMessageWhileSelectedElseShowsTheFirstSelectedOrNothing) {
  using Kind = PreviewChange::Kind;
  struct Case {
    std::optional<int32_t> previewed;
    bool previewedSelected;
    std::optional<int32_t> first;
    Kind kind;
    int32_t message;
  };
  const Case cases[] = {
      {std::nullopt, false, 7, Kind::kShow, 7},
      {7, true, 7, Kind::kKeep, -1},          // the same message is not written again
      {7, false, 9, Kind::kShow, 9},          // another row clicked
      {7, true, 0, Kind::kKeep, -1},          // Ctrl+A: the clicked row's message stays
      {7, false, std::nullopt, Kind::kBlank, -1},  // a selection filtered away empties the preview
      {std::nullopt, false, std::nullopt, Kind::kKeep, -1},
  };
  for (const Case& c : cases) {
    const PreviewChange change = PreviewForSelection(c.previewed, c.previewedSelected, c.first);
    EXPECT_EQ(change.kind, c.kind);
    if (c.kind == Kind::kShow) {
      EXPECT_EQ(change.message, c.message);
    }
  }
}

TEST(MenuWithMnemonic, FindsTheTitleThatMarksTheLetterInEitherCase) {
  const std::vector<std::wstring> titles = {L"&File", L"Save && &Quit", L"&View", L"He&lp", L"Plain"};
  EXPECT_EQ(MenuWithMnemonic(titles, L'F'), 0);
  EXPECT_EQ(MenuWithMnemonic(titles, L'f'), 0);
  EXPECT_EQ(MenuWithMnemonic(titles, L'q'), 1);  // "&&" is a plain ampersand
  EXPECT_EQ(MenuWithMnemonic(titles, L'V'), 2);
  EXPECT_EQ(MenuWithMnemonic(titles, L'L'), 3);
  EXPECT_EQ(MenuWithMnemonic(titles, L'H'), -1);  // only the marked letter counts
  EXPECT_EQ(MenuWithMnemonic(titles, L'P'), -1);
  EXPECT_EQ(MenuWithMnemonic({L"Trailing&"}, L'g'), -1);
}

TEST(DecideWindowKey, FieldsKeepTheirKeysAndTheWindowAnswersTheRest) {
  using F = FocusedControl;
  using A = WindowKeyAction;
  struct Case {
    WindowKey key;
    FocusedControl focus;
    WindowKeyAction expected;
  };
  const Case cases[] = {
      {WindowKey::kEscape, F::kOther, A::kSwallow},
      {WindowKey::kEscape, F::kMessageList, A::kSwallow},
      {WindowKey::kCtrlA, F::kMessageList, A::kSelectAllRows},
      {WindowKey::kCtrlA, F::kOther, A::kSelectAllRows},
      {WindowKey::kCtrlA, F::kFolderTree, A::kSelectAllRows},
      {WindowKey::kCtrlA, F::kSearchField, A::kPassOn},
      {WindowKey::kCtrlA, F::kTextField, A::kPassOn},
      {WindowKey::kSpace, F::kFolderTree, A::kToggleFolderCheck},
      {WindowKey::kSpace, F::kTextField, A::kPassOn},
      {WindowKey::kSpace, F::kOther, A::kPassOn},  // a button or box presses itself
      {WindowKey::kEnter, F::kSearchField, A::kApplySearch},
      {WindowKey::kEnter, F::kTextField, A::kPassOn},
      {WindowKey::kDown, F::kMessageList, A::kMoveInList},
      {WindowKey::kEnd, F::kMessageList, A::kMoveInList},
      {WindowKey::kDown, F::kFolderTree, A::kPassOn},  // the tree moves by itself
      {WindowKey::kHome, F::kTextField, A::kPassOn},
      {WindowKey::kTab, F::kMessageList, A::kLeaveList},
      {WindowKey::kShiftTab, F::kMessageList, A::kLeaveList},
      {WindowKey::kTab, F::kOther, A::kPassOn},
      {WindowKey::kOther, F::kMessageList, A::kPassOn},
      {WindowKey::kCtrlA, F::kDateField, A::kPassOn},
      // The destination keeps a typed path: its list opens with Alt+Down alone.
      {WindowKey::kUp, F::kPathList, A::kSwallow},
      {WindowKey::kPageDown, F::kPathList, A::kSwallow},
      {WindowKey::kHome, F::kPathList, A::kPassOn},
      {WindowKey::kCtrlA, F::kPathList, A::kPassOn},
      // An open calendar answers every key itself, Escape and Ctrl+A included.
      {WindowKey::kEscape, F::kOpenCalendar, A::kPassOn},
      {WindowKey::kCtrlA, F::kOpenCalendar, A::kPassOn},
      {WindowKey::kSpace, F::kOpenCalendar, A::kPassOn},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideWindowKey(c.key, c.focus), c.expected)
        << static_cast<int>(c.key) << " " << static_cast<int>(c.focus);
  }
}

TEST(RowAfterKey, MovesByRowPageAndEndWithinTheList) {
  struct Case {
    WindowKey key;
    long current, expected;
  };
  const Case cases[] = {
      {WindowKey::kDown, 0, 1},      {WindowKey::kDown, 46, 46},   {WindowKey::kUp, 0, 0},
      {WindowKey::kUp, 5, 4},        {WindowKey::kPageDown, 0, 9}, {WindowKey::kPageDown, 40, 46},
      {WindowKey::kPageUp, 5, 0},    {WindowKey::kHome, 30, 0},    {WindowKey::kEnd, 3, 46},
      {WindowKey::kDown, -1, 0},  // no current row: the first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowAfterKey(c.key, c.current, 47, 10), c.expected)
        << static_cast<int>(c.key) << " from " << c.current;
  }
  EXPECT_EQ(RowAfterKey(WindowKey::kDown, -1, 0, 10), -1);
  // Nothing selected yet: Up and Down select the current row, the others move as usual.
  EXPECT_EQ(RowAfterKey(WindowKey::kDown, 0, 47, 10, false), 0);
  EXPECT_EQ(RowAfterKey(WindowKey::kUp, 7, 47, 10, false), 7);
  EXPECT_EQ(RowAfterKey(WindowKey::kPageDown, 0, 47, 10, false), 9);
  EXPECT_EQ(RowAfterKey(WindowKey::kEnd, 0, 47, 10, false), 46);
}

TEST(DecideOpenRequest, AMailboxWaitsForTheExportInsteadOfEndingIt) {
  EXPECT_EQ(DecideOpenRequest(false, false, false), OpenRequestAction::kOpenNow);
  EXPECT_EQ(DecideOpenRequest(false, true, false), OpenRequestAction::kHoldUntilExportEnds);
  EXPECT_EQ(DecideOpenRequest(false, false, true), OpenRequestAction::kIgnore);
  EXPECT_EQ(DecideOpenRequest(true, true, false), OpenRequestAction::kIgnore);
}

TEST(ExportStatusLine, TheCountSaysWhatItCountsAndStaysFirstWhenAMailboxWaits) {
  const std::wstring progress = L"Messages read: %d / %d";
  EXPECT_EQ(ExportStatusLine(progress, 3, 40, L""), L"Messages read: 3 / 40");
  EXPECT_EQ(ExportStatusLine(progress, 3, 40, L"b.ost opens when the export ends."),
            L"Messages read: 3 / 40 \u2013 b.ost opens when the export ends.");
  // Before the first count only the notice.
  EXPECT_EQ(ExportStatusLine(progress, 0, 0, L"b.ost opens when the export ends."),
            L"b.ost opens when the export ends.");
}

TEST(FolderPick, EachOutcomeShowsItsBoxFailuresGiveTheirLogLineAndTheChooserStartsAtAFolder) {
  testsupport::ScratchFolder scratch;
  const std::filesystem::path file = scratch.path() / "file.txt";
  std::ofstream(file) << "x";
  const std::wstring folder = scratch.path().wstring();
  struct Case {
    bool shown, accepted;
    std::wstring path;
    FolderPickResult result;
    const wchar_t* box;
  };
  const Case cases[] = {
      {true, true, folder, FolderPickResult::kChosen, nullptr},
      {true, false, L"", FolderPickResult::kCancelled, nullptr},
      {false, false, L"", FolderPickResult::kFailed, L"FOLDER_PICK_FAILED"},
      {true, true, L"", FolderPickResult::kNoPath, L"FOLDER_NO_PATH"},
      {true, true, L"relative/place", FolderPickResult::kNoPath, L"FOLDER_NO_PATH"},
      {true, true, file.wstring(), FolderPickResult::kNoPath, L"FOLDER_NO_PATH"},
  };
  for (const Case& c : cases) {
    const FolderPickResult result = ClassifyFolderPick(c.shown, c.accepted, c.path);
    EXPECT_EQ(result, c.result) << c.path;
    const wchar_t* box = FolderPickBoxKey(result);
    EXPECT_EQ(box == nullptr ? std::wstring() : std::wstring(box),
              c.box == nullptr ? std::wstring() : std::wstring(c.box));
  }
  // The chooser opens at the destination's folder only when it is one.
  EXPECT_EQ(ChooserStartFolder(folder), folder);
  for (const std::wstring& notFolder : {std::wstring(), std::wstring(L"Overwrite original files"),
                                        file.wstring(), (scratch.path() / "gone").wstring()}) {
    EXPECT_EQ(ChooserStartFolder(notFolder), L"") << notFolder;
  }
  EXPECT_EQ(FolderPickFailText(FolderPickResult::kFailed, false),
            "result=2 init=0x00000000 create=0x80004005 show=0x80004005 path=0x80004005");
  EXPECT_EQ(FolderPickFailText(FolderPickResult::kNoPath, true),
            "result=3 init=0x00000000 create=0x00000000 show=0x00000000 path=0x80004005");
}

}  // namespace

TEST(ChooserTitle, IsTheLabelWithoutMarksShortcutsAndWhatPromisesMore) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"Open PST...", L"Open PST"},
      {L"&Open PST\u2026", L"Open PST"},
      {L"Destination:", L"Destination"},
      {L"Save && Close\tCtrl+S", L"Save & Close"},
      {L"Ziel :", L"Ziel"},
      {L"...", L""},
      {L"Trailing &", L"Trailing"},
  };
  for (const auto& [label, title] : cases) EXPECT_EQ(ChooserTitle(label), title) << label;
}
