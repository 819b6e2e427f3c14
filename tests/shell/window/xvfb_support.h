// Helpers of the window's tests on a private X server: running the toolkit's events,
// catching modal boxes, screenshots, user input through the toolkit's simulator, generated
// mailboxes, and the main-window fixture.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/treectrl.h>

#include "shell/window/main_frame.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

class CThumbsListCtrl;

namespace xvfbtest {

inline const std::filesystem::path kEnron =
    std::filesystem::path(TAMBLET_FIXTURE_DIR) / "enron.pst";
inline const std::filesystem::path kOutlookOst =
    std::filesystem::path(TAMBLET_FIXTURE_DIR) / "pstextractortest@outlook.com.ost";

// How long a wait for a state the window comes to may last on a loaded machine before it
// counts as failed.
inline constexpr std::chrono::seconds kLoadedMachinePatience{300};

// Runs the toolkit's events until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30));
// Runs the toolkit's events for a while.
void PumpFor(std::chrono::milliseconds time);

// Answers every modal box with answer (OK unless given) and keeps its message, and the title
// of every modal dialog (a file chooser's message stands as its title).
class BoxCatcher : public wxModalDialogHook {
 public:
  explicit BoxCatcher(int answer = wxID_OK) : answer_(answer) { Register(); }
  ~BoxCatcher() override { Unregister(); }
  std::vector<wxString> messages;
  std::vector<wxString> titles;

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog*) override {}

 private:
  int answer_;
};

// Counts the toolkit's messages of one log level (a GLogLevelFlags) while it lives; they
// still reach stderr.
class ToolkitMessageCounter {
 public:
  explicit ToolkitMessageCounter(int level);
  ~ToolkitMessageCounter();
  ToolkitMessageCounter(const ToolkitMessageCounter&) = delete;
  ToolkitMessageCounter& operator=(const ToolkitMessageCounter&) = delete;
  int count() const { return count_; }

 private:
  int count_ = 0;
  std::vector<std::pair<const char*, unsigned>> handlers_;
};

void SaveScreenshot(wxWindow& window, const std::filesystem::path& file);
// The toolkit's copy of a rectangle of the screen.
wxBitmap ToolkitScreenCopy(const wxRect& screenRect);
// The pixels of a rectangle of the screen (in the X server's pixels) as the X server shows them.
wxImage ScreenImage(const wxRect& screenRect);
// The pixels of the window on the screen that differ from its background (its most common
// colour).
int MarkedPixels(wxWindow& window);
int MarkedPixels(const wxImage& image);
// The toolkit's tip window while one is shown: where it stands on the screen and what it says,
// in the toolkit's pixels (those of the window's coordinates and of wxGetMousePosition).
struct ShownTip {
  wxRect rect;
  wxString text;
};
std::optional<ShownTip> ShownToolkitTip();

// The file in the build folder where screenshots are kept.
std::filesystem::path ScreenshotPath(const std::string& name);

// A left click of the mouse at a point of window's client area, through the X server.
void ClickAt(wxWindow& window, const wxPoint& clientPoint);
// A left click in the middle of window's client area.
void ClickMiddle(wxWindow& window);

// A key typed through the X server into the focused control; the events run a while after.
void PressKey(int keyCode, int modifiers = 0);
// The child of content that holds the focus, or holds the window that does; nullptr for none.
// The toolkit's own widget is asked where the toolkit does not name it (inside a drop-down
// list).
wxWindow* FocusedChildOf(wxWindow& content);

// Regular files below folder, the export's report apart.
int CountExportedFiles(const std::filesystem::path& folder);

// The folder rows' whole texts in the tree's order, also of rows shown cut.
std::vector<wxString> TreeTexts(wxTreeCtrl& tree);
bool Contains(const std::vector<wxString>& texts, const wxString& text);
wxTreeItemId FindFolderItem(wxTreeCtrl& tree, const wxString& prefix);
// The folder whose row shows that many messages.
wxTreeItemId FindFolderWithCount(wxTreeCtrl& tree, int32_t messages);
std::vector<wxString> ColumnTexts(CThumbsListCtrl& list, int column);

// A language file beside the program, in the form the language files have: a byte order mark,
// then one key=text a line. Removed again at the end. Its code should name the process, as
// programs that run side by side share the program's folder.
class LanguageFileBesideProgram {
 public:
  LanguageFileBesideProgram(const std::wstring& code, const std::string& lines);
  ~LanguageFileBesideProgram();
  LanguageFileBesideProgram(const LanguageFileBesideProgram&) = delete;
  LanguageFileBesideProgram& operator=(const LanguageFileBesideProgram&) = delete;

 private:
  std::filesystem::path file_;
};

// A mailbox the PST writer generates from a recipe into a scratch folder of its own, removed
// with it.
class GeneratedMailbox {
 public:
  GeneratedMailbox(const std::string& name, const pstwriter::GeneratorRecipe& recipe);
  const std::filesystem::path& path() const { return path_; }

 private:
  testsupport::ScratchRuntimeFolder folder_;
  std::filesystem::path path_;
};

// The export's mode and option boxes are the process's settings: the boxes a test clears
// through this, and the folders mode, are given back at its end for the next tests.
class ExportSettingsKeeper {
 public:
  void ClearBox(CQuorvaleDlg& frame, int id);
  void Restore(CQuorvaleDlg& frame);

 private:
  std::vector<std::pair<int, bool>> changedBoxes_;
};

class MainWindowTest : public ::testing::Test {
 protected:
  CQuorvaleDlg* MakeWindow(const std::wstring& pathToOpen = {}, HelpEndpoints endpoints = {});
  // Counting has ended when every folder shows its count.
  bool TreeCounted(size_t folders);
  // Once the open mailbox of that many folders is counted and its first folder with mail
  // chosen: that folder read to its end. False when it did not come to that.
  bool ChosenFolderReadWhole(size_t folders);
  // Opens mailbox and, once the open has ended, chooses the folder that find() names in the
  // tree; succeeds once its first rows are listed.
  ::testing::AssertionResult OpenAndChooseFolder(const std::filesystem::path& mailbox,
                                                 const std::function<wxTreeItemId(wxTreeCtrl&)>& find);
  wxString Label(int id);
  void TearDown() override;

  testsupport::ScratchRuntimeFolder runtime_;
  CQuorvaleDlg* frame_ = nullptr;
};

}  // namespace xvfbtest
