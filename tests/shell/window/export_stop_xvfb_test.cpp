// A large export under real input: every message of a large folder selected with Ctrl+A and
// exported, the button reading Stop while the bar and the "N / total" status move on, and a
// click on Stop ending the export early with whole files only, as many as the stopped box
// and the report say. The folder tree keeps its width all the while, from before the mode
// without check boxes is chosen. A row clicked during the export is previewed during it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "mail/archive/pst_archive.h"
#include "shell/window/export_panel.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/preview_web_view.h"
#include "tests/shell/window/xvfb_support.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

// One folder of messages with one small attachment each: an export of some seconds.
constexpr int32_t kStopFolderMessages = 30'000;
constexpr pstwriter::GeneratorRecipe kStopRecipe{29, 1, kStopFolderMessages, 1, 256, false, false};

// The number that "Extraction stopped. N attachments ..." names, or -1.
long StoppedCount(const wxString& box) {
  long count = -1;
  const wxString prefix = L"Extraction stopped. ";
  if (!box.StartsWith(prefix) || !box.Mid(prefix.length()).BeforeFirst(L' ').ToLong(&count)) return -1;
  return count;
}

// The report's rows of files written, under their own names or others.
int WrittenRows(const fs::path& report) {
  std::ifstream in(report, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  int rows = 0;
  for (const std::string status : {",\"extracted\",", ",\"renamed\",", ",\"overwritten\","}) {
    for (std::size_t at = text.find(status); at != std::string::npos; at = text.find(status, at + 1)) ++rows;
  }
  return rows;
}

// The pixels of a control darker than mid grey as the X server shows them, its text, read
// at once so that the export goes on meanwhile as little as possible.
int DarkPixels(wxWindow& control) {
  const wxImage image = ToolkitScreenCopy(control.GetScreenRect()).ConvertToImage();
  int dark = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 100) ++dark;
    }
  }
  return dark;
}

// Files left half-written: their temporary names.
int TemporaryFiles(const fs::path& folder) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++files;
  }
  return files;
}

// Holds the export's walk at its next step, as a preview waiting for the mailbox would,
// without taking the mailbox: the window, previews and Stop go on, but the export cannot end
// before the test has done what it must do while the export runs.
class ExportWalkHeld {
 public:
  explicit ExportWalkHeld(PstArchive& archive) : archive_(archive) { ++archive_.busyCount; }
  ~ExportWalkHeld() { Release(); }
  ExportWalkHeld(const ExportWalkHeld&) = delete;
  ExportWalkHeld& operator=(const ExportWalkHeld&) = delete;
  // The walk has left the mailbox to wait, and has not ended: its count and this one's.
  bool WalkWaits() {
    const std::unique_lock<std::mutex> free(archive_.mutex, std::try_to_lock);
    return free.owns_lock() && archive_.busyCount.load() == 2;
  }
  bool WalkEnded() const { return archive_.busyCount.load() < 2; }
  void Release() {
    if (held_) --archive_.busyCount;
    held_ = false;
  }

 private:
  PstArchive& archive_;
  bool held_ = true;
};

// Counts the clicks a button has taken, before its command runs.
class ButtonClicks {
 public:
  explicit ButtonClicks(wxWindow& button) : button_(button) { button_.Bind(wxEVT_BUTTON, &ButtonClicks::OnClick, this); }
  ~ButtonClicks() { button_.Unbind(wxEVT_BUTTON, &ButtonClicks::OnClick, this); }
  ButtonClicks(const ButtonClicks&) = delete;
  ButtonClicks& operator=(const ButtonClicks&) = delete;
  int count() const { return count_; }

 private:
  void OnClick(wxCommandEvent& event) {
    ++count_;
    event.Skip();
  }
  wxWindow& button_;
  int count_ = 0;
};

// Whether the list, or the window inside it that takes its keys, has the focus.
bool ListHasFocus(CThumbsListCtrl& list) {
  return list.HasFocus() || list.IsDescendant(wxWindow::FindFocus());
}

class ExportStopTest : public MainWindowTest {
 public:
  static void SetUpTestSuite() {
    mailbox_ = new GeneratedMailbox("export-stop.pst", kStopRecipe);
    // The files of the whole export: every attachment that is not an inline part.
    wholeExport_ = 0;
    pstwriter::GenerateMailbox(kStopRecipe, [](const std::vector<std::string>&) {},
                               [](const std::vector<std::string>&, const pstwriter::MailMessage& message) {
                                 for (const auto& attachment : message.attachments) {
                                   if (attachment.contentId.empty()) ++wholeExport_;
                                 }
                               });
  }
  static void TearDownTestSuite() {
    delete mailbox_;
    mailbox_ = nullptr;
  }
  void TearDown() override {
    if (frame_ != nullptr) exportSettings_.Restore(*frame_);
    MainWindowTest::TearDown();
  }

 protected:
  wxWindow& Control(int id) { return *frame_->content().FindWindow(id); }
  void ClearBox(int id) { exportSettings_.ClearBox(*frame_, id); }
  // The window made with every attachment to be exported, and the large folder listed.
  ::testing::AssertionResult OpenTheLargeFolder() {
    MakeWindow();
    ClearBox(ids::kOnlyWithAttach);
    ClearBox(ids::kSkipSmall);
    ClearBox(ids::kDedup);
    return OpenAndChooseFolder(mailbox_->path(),
                               [](wxTreeCtrl& tree) { return FindFolderWithCount(tree, kStopFolderMessages); });
  }
  // The folder tree's width and where the message list starts beside it.
  using PanesWidths = std::pair<int, int>;
  PanesWidths Panes() {
    return {frame_->panel().tree()->GetSize().GetWidth(), frame_->list().GetPosition().x};
  }
  // The status line's "Messages read: N / total", N or -1.
  long StatusDone() {
    const wxString status = Label(ids::kStatusText);
    const wxString prefix = L"Messages read: ";
    long done = -1;
    if (!status.StartsWith(prefix) || !status.EndsWith(wxString::Format(L" / %d", kStopFolderMessages)) ||
        !status.Mid(prefix.length()).BeforeFirst(L' ').ToLong(&done))
      return -1;
    return done;
  }

  ExportSettingsKeeper exportSettings_;
  static inline GeneratedMailbox* mailbox_ = nullptr;
  static inline long wholeExport_ = 0;
};

TEST_F(ExportStopTest, StopDuringALargeExportEndsItWithWholeFilesAsCounted) {
  ASSERT_TRUE(OpenTheLargeFolder());
  AttachmentExportPanel& panel = frame_->panel();
  CThumbsListCtrl& list = frame_->list();
  // The panes as the folder shows them with the check boxes of the other mode.
  const PanesWidths panes = Panes();
  dynamic_cast<wxRadioButton&>(Control(ids::kModeMessages)).SetValue(true);
  panel.OnModeCommand(ids::kModeMessages);
  frame_->Raise();
  list.SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return frame_->IsActive() && ListHasFocus(list); }, kLoadedMachinePatience)) << "the list never took the focus";
  PressKey('A', wxMOD_CONTROL);
  const wxString everyMessage = wxString::Format(L"Will be exported: %d", kStopFolderMessages);
  ASSERT_TRUE(PumpUntil([&] { return Label(ids::kExportCount) == everyMessage; }, kLoadedMachinePatience)) << Label(ids::kExportCount);

  const fs::path destination = runtime_.path() / "out";
  fs::create_directories(destination);
  dynamic_cast<wxComboBox&>(Control(ids::kDestination)).SetValue(destination.wstring());
  BoxCatcher boxes;
  EXPECT_EQ(Panes(), panes) << "with the check boxes gone";
  ClickMiddle(Control(ids::kStart));
  // The window keeps up with the export: Stop on the button, the count of messages done and
  // the bar moving on.
  const auto& bar = dynamic_cast<wxGauge&>(Control(ids::kProgress));
  ASSERT_TRUE(PumpUntil(
      [&] { return !boxes.messages.empty() || (Label(ids::kStart) == L"Stop" && StatusDone() > 0 && bar.GetValue() > 0); },
      kLoadedMachinePatience))
      << Label(ids::kStart) << " / " << Label(ids::kStatusText);
  // Until Stop is taken: once the export has ended, a click there would start another one.
  ExportWalkHeld held(panel.archive());
  ASSERT_TRUE(PumpUntil([&] { return held.WalkWaits() || held.WalkEnded(); }, kLoadedMachinePatience));
  ASSERT_FALSE(held.WalkEnded()) << "the export read every message before it could be held";
  ASSERT_TRUE(boxes.messages.empty()) << "ended before it could be stopped: " << boxes.messages.back();
  EXPECT_TRUE(Control(ids::kProgress).IsShown());
  // Stop, the status line and the bar take their room from the bottom row alone.
  EXPECT_EQ(Panes(), panes) << "while the export runs";
  EXPECT_TRUE(PumpUntil([&] { return DarkPixels(Control(ids::kStart)) > 10; }, kLoadedMachinePatience)) << "Stop drawn without its label";

  const ButtonClicks stops(Control(ids::kStart));
  ClickMiddle(Control(ids::kStart));
  ASSERT_TRUE(PumpUntil([&] { return stops.count() > 0; }, kLoadedMachinePatience)) << "Stop never took the click";
  held.Release();
  ASSERT_TRUE(PumpUntil([&] { return !boxes.messages.empty(); }, kLoadedMachinePatience)) << Label(ids::kStatusText);
  const wxString stopped = boxes.messages.back();
  const long written = StoppedCount(stopped);
  EXPECT_GE(written, 0) << stopped;
  EXPECT_LT(written, wholeExport_) << stopped;
  EXPECT_EQ(CountExportedFiles(destination), written);
  EXPECT_EQ(TemporaryFiles(destination), 0);
  EXPECT_EQ(WrittenRows(destination / "attachments-report.csv"), written);
  EXPECT_EQ(Label(ids::kStart), L"Start");
  EXPECT_TRUE(PumpUntil([&] { return DarkPixels(Control(ids::kStart)) > 10; }, kLoadedMachinePatience)) << "Start drawn without its label";
  EXPECT_FALSE(panel.IsExporting());
  EXPECT_EQ(Panes(), panes) << "after the export";
}

// A row clicked while a large export runs is previewed while it runs: the preview's read
// does not wait for the export's walk of the folder.
TEST_F(ExportStopTest, ARowClickedDuringTheExportIsPreviewedWhileItRuns) {
  ASSERT_TRUE(OpenTheLargeFolder());
  AttachmentExportPanel& panel = frame_->panel();
  CThumbsListCtrl& list = frame_->list();
  ASSERT_GT(list.GetItemCount(), 10);
  wxWebView& view = PreviewWebView(*frame_);
  const auto clickRow = [&](long row) {
    list.EnsureVisible(row);
    PumpFor(100ms);
    wxRect rect;
    ASSERT_TRUE(list.GetItemRect(row, rect));
    ClickAt(list, wxPoint(rect.x + 40, rect.y + rect.height / 2));
    ASSERT_TRUE(PumpUntil([&] { return list.GetFirstSelected() == row; }, kLoadedMachinePatience)) << list.GetFirstSelected();
  };
  // The view shows the page of the message of that row.
  const auto previewShows = [&](long row) {
    const fs::path page = frame_->previewRequests().shownFolder() / "preview.html";
    if (frame_->previewRequests().shownFolder().empty() || view.IsBusy() ||
        !view.GetCurrentURL().EndsWith(wxString::FromUTF8(page.string())))
      return false;
    std::ifstream in(page, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    return text.find(list.GetItemText(row, 0).utf8_string()) != std::string::npos;
  };
  // The web engine's first page, which takes its time, before the export.
  clickRow(1);
  ASSERT_TRUE(PumpUntil([&] { return previewShows(1); }, kLoadedMachinePatience)) << view.GetCurrentURL();

  const fs::path destination = runtime_.path() / "out";
  fs::create_directories(destination);
  dynamic_cast<wxComboBox&>(Control(ids::kDestination)).SetValue(destination.wstring());
  BoxCatcher boxes;
  ClickMiddle(Control(ids::kStart));
  ASSERT_TRUE(PumpUntil([&] { return !boxes.messages.empty() || StatusDone() > 0; }, kLoadedMachinePatience)) << Label(ids::kStatusText);
  // The walk goes on to its next step and waits there, as it does for any preview; a walk
  // that kept the mailbox to the end of the folder would end the export first.
  ExportWalkHeld held(panel.archive());
  ASSERT_TRUE(PumpUntil([&] { return held.WalkWaits() || held.WalkEnded(); }, kLoadedMachinePatience));
  ASSERT_FALSE(held.WalkEnded()) << "the export read every message before it could be held";
  ASSERT_TRUE(boxes.messages.empty()) << "ended before a row was clicked: " << boxes.messages.back();
  const auto clicked = std::chrono::steady_clock::now();
  clickRow(2);
  ASSERT_TRUE(PumpUntil([&] { return previewShows(2) || !panel.IsExporting(); }, kLoadedMachinePatience));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked);
  EXPECT_FALSE(held.WalkEnded()) << "the preview came only after the export's walk";
  EXPECT_TRUE(panel.IsExporting()) << "the preview came only with the export's end";
  EXPECT_TRUE(previewShows(2));
  std::printf("the preview during the export came %lld ms after the click\n", static_cast<long long>(waited.count()));

  const ButtonClicks stops(Control(ids::kStart));
  if (panel.IsExporting()) {
    ClickMiddle(Control(ids::kStart));
    ASSERT_TRUE(PumpUntil([&] { return stops.count() > 0; }, kLoadedMachinePatience)) << "Stop never took the click";
  }
  held.Release();
  ASSERT_TRUE(PumpUntil([&] { return !boxes.messages.empty(); }, kLoadedMachinePatience)) << Label(ids::kStatusText);
  EXPECT_EQ(TemporaryFiles(destination), 0);
}

}  // namespace
