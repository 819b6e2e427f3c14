// The message list's selection on real use: Ctrl+A selects every message of a large folder,
// also the rows not read yet, and the export takes them all; Ctrl, Shift and plain clicks and
// the filters afterwards; the preview always shows the selected message, one with a body or
// without, in one charset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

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

// Messages of the large folder: enough for many pages of rows, written in a few seconds. The
// 100,000 of a real large folder: TAMBLET_SELECT_ALL_MESSAGES=100000.
int32_t LargeFolderMessages() {
  const char* wanted = std::getenv("TAMBLET_SELECT_ALL_MESSAGES");
  return wanted != nullptr && std::atoi(wanted) > 0 ? std::atoi(wanted) : 20'000;
}

std::string ReadPageFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

pstwriter::MailMessage MakeMail(const std::string& subject) {
  pstwriter::MailMessage message;
  message.subject = subject;
  message.senderName = "Ann Lee";
  message.senderEmail = "ann@example.org";
  message.deliveryTime = 132'000'000'000'000'000ULL;
  return message;
}

pstwriter::MailAttachment MakeAttachment(const std::string& name) {
  pstwriter::MailAttachment attachment;
  attachment.fileName = name;
  attachment.mimeType = "application/octet-stream";
  attachment.data = {'d', 'a', 't', 'a'};
  return attachment;
}

class SelectionTest : public MainWindowTest {
 protected:
  wxWindow& Control(int id) { return *frame_->content().FindWindow(id); }
  AttachmentExportPanel& panel() { return frame_->panel(); }
  CThumbsListCtrl& list() { return frame_->list(); }
  void Key(int keyCode, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator input;
    input.Char(keyCode, modifiers);
    PumpFor(150ms);
  }
  // A click on a row's first column, with the modifier keys held.
  void ClickRow(long row, int modifiers = wxMOD_NONE) {
    list().EnsureVisible(row);
    PumpFor(100ms);
    wxRect rect;
    ASSERT_TRUE(list().GetItemRect(row, rect));
    wxUIActionSimulator input;
    if (modifiers & wxMOD_CONTROL) input.KeyDown(WXK_CONTROL);
    if (modifiers & wxMOD_SHIFT) input.KeyDown(WXK_SHIFT);
    PumpFor(50ms);
    ClickAt(list(), wxPoint(rect.x + 40, rect.y + rect.height / 2));
    if (modifiers & wxMOD_SHIFT) input.KeyUp(WXK_SHIFT);
    if (modifiers & wxMOD_CONTROL) input.KeyUp(WXK_CONTROL);
    PumpFor(200ms);
  }
  wxString CountLabel(int64_t count) { return wxString::Format(L"Will be exported: %lld", static_cast<long long>(count)); }
  // The count is wide enough to show its whole text.
  void ExpectCountWhole() {
    wxWindow& label = Control(ids::kExportCount);
    EXPECT_GE(label.GetSize().GetWidth(), label.GetTextExtent(label.GetLabel()).GetWidth()) << label.GetLabel();
  }
  // The pixels of a control darker than mid grey, its text, on a screenshot of the window;
  // from a fraction of its width on.
  int DarkPixels(wxWindow& control, double from = 0) {
    const fs::path file = runtime_.path() / "window.png";
    SaveScreenshot(*frame_, file);
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) return -1;
    const double scale = frame_->GetContentScaleFactor();
    const wxRect rect((control.GetScreenPosition() - frame_->GetScreenPosition()) * scale,
                      control.GetSize() * scale);
    int dark = 0;
    for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y) {
      for (int x = rect.GetLeft() + static_cast<int>(rect.GetWidth() * from); x <= rect.GetRight(); ++x) {
        if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 100) ++dark;
      }
    }
    return dark;
  }
  void Search(const wxString& text) {
    dynamic_cast<wxTextCtrl&>(Control(ids::kSearchEdit)).ChangeValue(text);
    panel().ApplyFilters();
    PumpFor(100ms);
  }
  // The mailbox opened and the folder whose tree text starts with prefix chosen; its first
  // page listed.
  void OpenFolder(const fs::path& mailbox, const wxString& prefix) {
    MakeWindow();
    ASSERT_TRUE(OpenAndChooseFolder(mailbox, [&](wxTreeCtrl& tree) { return FindFolderItem(tree, prefix); }));
    frame_->Raise();
    list().SetFocus();
    PumpFor(200ms);
  }
};

class LargeSelectionTest : public SelectionTest {
 public:
  static void SetUpTestSuite() {
    folder_ = new testsupport::ScratchRuntimeFolder;
    mailbox_ = folder_->path() / "select-all.pst";
    pstwriter::MailFolder top;
    top.folders.resize(1);
    top.folders[0].name = "Large";
    const int32_t count = LargeFolderMessages();
    top.folders[0].messages.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      pstwriter::MailMessage message = MakeMail("Message " + std::to_string(i));
      message.bodyPlain = "text";
      message.attachments.push_back(MakeAttachment("file-" + std::to_string(i) + ".bin"));
      top.folders[0].messages.push_back(std::move(message));
    }
    pstwriter::WriteMailboxFile(mailbox_, top, pstwriter::StoreKeyFromSeed(59));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void TearDown() override {
    if (frame_ != nullptr) exportSettings_.Restore(*frame_);
    SelectionTest::TearDown();
  }
  void ClearBox(int id) { exportSettings_.ClearBox(*frame_, id); }

  // Start clicked with the destination runtime/<name>: the files written, as the result box
  // says and as found on disk.
  int Export(const std::string& name) {
    const fs::path destination = runtime_.path() / name;
    fs::create_directories(destination);
    dynamic_cast<wxComboBox&>(Control(ids::kDestination)).SetValue(destination.wstring());
    BoxCatcher boxes;
    ClickMiddle(Control(ids::kStart));
    EXPECT_TRUE(PumpUntil([&] { return !boxes.messages.empty(); }, 300s));
    const int files = CountExportedFiles(destination);
    EXPECT_TRUE(!boxes.messages.empty() &&
                boxes.messages.back().StartsWith(wxString::Format(L"%d attachments extracted", files)))
        << (boxes.messages.empty() ? wxString() : boxes.messages.back());
    list().SetFocus();
    return files;
  }

  ExportSettingsKeeper exportSettings_;

  static inline testsupport::ScratchRuntimeFolder* folder_ = nullptr;
  static inline fs::path mailbox_;
};

TEST_F(LargeSelectionTest, CtrlASelectsEveryMessageAndTheExportTakesThemAll) {
  const int32_t count = LargeFolderMessages();
  OpenFolder(mailbox_, L"Large (");
  ASSERT_LT(list().GetItemCount(), count);  // the first page only
  dynamic_cast<wxRadioButton&>(Control(ids::kModeMessages)).SetValue(true);
  panel().OnModeCommand(ids::kModeMessages);
  ASSERT_FALSE(panel().IsFoldersMode());
  // Laid out while the count is short: its longer texts still show whole.
  frame_->SendSizeEvent();
  list().SetFocus();
  PumpFor(100ms);

  Key('A', wxMOD_CONTROL);
  EXPECT_TRUE(panel().SelectsEveryMessage());
  // The rows not read yet are read on and taken in as they come.
  ASSERT_TRUE(PumpUntil([&] { return Label(ids::kExportCount) == CountLabel(count); }, 60s))
      << Label(ids::kExportCount) << ", " << list().GetItemCount() << " rows";
  EXPECT_EQ(list().GetItemCount(), count);
  EXPECT_EQ(list().GetSelectedItemCount(), count);
  EXPECT_TRUE(list().IsSelected(count - 1));

  // Ctrl+click takes one message out; a filter lists a part of the folder, all of it selected
  // but that message; with the filter gone the message stays out.
  ClickRow(2, wxMOD_CONTROL);
  EXPECT_FALSE(list().IsSelected(2));
  EXPECT_EQ(Label(ids::kExportCount), CountLabel(count - 1));
  EXPECT_TRUE(panel().SelectsEveryMessage());
  Search(L"Message 2");  // 2, 20-29, 200-299, ...
  const long listed = list().GetItemCount();
  ASSERT_GT(listed, 100);
  EXPECT_EQ(Label(ids::kExportCount), CountLabel(listed - 1));
  ExpectCountWhole();
  EXPECT_EQ(list().GetSelectedItemCount(), listed - 1);
  EXPECT_FALSE(list().IsSelected(0));  // "Message 2"
  // Every attachment written: none is too small, none a duplicate of another.
  for (int id : {ids::kSkipSmall, ids::kDedup}) ClearBox(id);
  // The export takes what the filter lists, less the message taken out; Start shows its label
  // again.
  EXPECT_EQ(Export("filtered"), static_cast<int>(listed - 1));
  EXPECT_TRUE(PumpUntil([&] { return DarkPixels(Control(ids::kStart)) > 10; }, 10s))
      << "Start drawn without its label";
  EXPECT_TRUE(PumpUntil([&] { return DarkPixels(Control(ids::kExportCount), 0.8) > 5; }, 10s))
      << "the count drawn without its number";
  Search(L"");
  EXPECT_EQ(Label(ids::kExportCount), CountLabel(count - 1));
  EXPECT_FALSE(list().IsSelected(2));

  // A plain click selects its row alone; Shift+click a range from it, as on any list.
  ClickRow(5);
  EXPECT_FALSE(panel().SelectsEveryMessage());
  EXPECT_EQ(Label(ids::kExportCount), CountLabel(1));
  ClickRow(9, wxMOD_SHIFT);
  EXPECT_EQ(panel().GetSelectedMessageIndices().size(), 5u);
  EXPECT_EQ(Label(ids::kExportCount), CountLabel(5));

  // Ctrl+A again, then the export of the selected messages: every attachment on disk.
  list().SetFocus();
  Key('A', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return Label(ids::kExportCount) == CountLabel(count); }, 10s))
      << Label(ids::kExportCount);
  EXPECT_EQ(Export("every"), count);
  const fs::path destination = runtime_.path() / "every";
  // The last message's attachment, read from a row far beyond the first page.
  const std::string last = "file-" + std::to_string(count - 1) + ".bin";
  EXPECT_TRUE(std::any_of(fs::recursive_directory_iterator(destination), fs::recursive_directory_iterator(),
                          [&](const fs::directory_entry& entry) { return entry.path().filename() == last; }));
}

TEST_F(LargeSelectionTest, ShiftEndFromARowTakenOutMarksAndCountsEveryRow) {
  const int32_t count = LargeFolderMessages();
  OpenFolder(mailbox_, L"Large (");
  dynamic_cast<wxRadioButton&>(Control(ids::kModeMessages)).SetValue(true);
  panel().OnModeCommand(ids::kModeMessages);
  list().SetFocus();
  Key('A', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return Label(ids::kExportCount) == CountLabel(count); }, 60s))
      << Label(ids::kExportCount);
  // The list then marks one row more than the selection holds: its marks are the selection.
  ClickRow(0, wxMOD_CONTROL);
  ASSERT_EQ(Label(ids::kExportCount), CountLabel(count - 1));
  Key(WXK_END, wxMOD_SHIFT);
  PumpFor(200ms);
  EXPECT_EQ(list().GetSelectedItemCount(), count);
  EXPECT_EQ(Label(ids::kExportCount), CountLabel(count));
  EXPECT_EQ(panel().GetSelectedMessageIndices().size(), static_cast<std::size_t>(count));
}

// Takes what the window shows when a box opens, then answers it as BoxCatcher does.
class SnapshotBoxCatcher : public BoxCatcher {
 public:
  explicit SnapshotBoxCatcher(std::function<void()> snapshot) : snapshot_(std::move(snapshot)) {}

 protected:
  int Enter(wxDialog* dialog) override {
    snapshot_();
    return BoxCatcher::Enter(dialog);
  }

 private:
  std::function<void()> snapshot_;
};

TEST_F(LargeSelectionTest, AFailedOpenOfACutMailboxKeepsTheSelectionAndThePlace) {
  const int32_t count = LargeFolderMessages();
  const long wanted = 1'215;
  OpenFolder(mailbox_, L"Large (");
  panel().LoadRestOfFolder({});
  ASSERT_TRUE(PumpUntil([&] { return list().GetItemCount() == count && !panel().IsLoadingMessages(); }, 60s));
  ClickRow(wanted);
  list().EnsureVisible(count - 1);
  list().EnsureVisible(wanted - 10);
  PumpFor(200ms);
  const long top = list().GetTopItem();
  const wxString subject = list().GetItemText(wanted, 0);
  ASSERT_EQ(list().GetFirstSelected(), wanted);
  ASSERT_TRUE(panel().previewedMessage().has_value());

  // The first 4 KiB of the mailbox: its magic, and nothing an open can read.
  const fs::path cut = runtime_.path() / "cut.pst";
  {
    std::ifstream in(mailbox_, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(cut, std::ios::binary) << head;
  }
  std::size_t foldersUnderBox = 0;
  long rowsUnderBox = 0;
  SnapshotBoxCatcher boxes([&] {
    foldersUnderBox = TreeTexts(*panel().tree()).size();
    rowsUnderBox = list().GetItemCount();
  });
  // The list is never drawn without its selection while the mailbox comes back.
  int unmarkedPaints = 0;
  for (wxWindow* inner : list().GetChildren()) {
    inner->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
      event.Skip();
      if (list().GetItemCount() > 0 && list().GetSelectedItemCount() == 0) ++unmarkedPaints;
    });
  }
  frame_->OpenArchive(cut);
  ASSERT_TRUE(PumpUntil([&] { return !boxes.messages.empty(); }, 60s));
  // The box says why, over the mailbox that was open.
  EXPECT_FALSE(boxes.messages.front().empty());
  EXPECT_GT(foldersUnderBox, 0u);
  EXPECT_GT(rowsUnderBox, wanted);
  PumpFor(300ms);
  EXPECT_EQ(panel().archive().path, mailbox_);
  ASSERT_EQ(panel().GetSelectedMessageIndices().size(), 1u);
  EXPECT_EQ(list().GetFirstSelected(), wanted);
  EXPECT_EQ(list().GetItemText(wanted, 0), subject);
  EXPECT_EQ(list().GetFocusedItem(), wanted);
  EXPECT_EQ(list().GetTopItem(), top);
  EXPECT_EQ(panel().previewedMessage(), panel().GetSelectedMessageIndices().front());
  EXPECT_EQ(boxes.messages.size(), 1u);

  // Every message selected but one comes back as such.
  list().SetFocus();
  Key('A', wxMOD_CONTROL);
  ClickRow(3, wxMOD_CONTROL);
  ASSERT_EQ(panel().GetSelectedMessageIndices().size(), static_cast<std::size_t>(count - 1));
  frame_->OpenArchive(cut);
  ASSERT_TRUE(PumpUntil([&] { return boxes.messages.size() == 2; }, 60s));
  PumpFor(300ms);
  EXPECT_TRUE(panel().SelectsEveryMessage());
  EXPECT_FALSE(list().IsSelected(3));
  EXPECT_EQ(panel().GetSelectedMessageIndices().size(), static_cast<std::size_t>(count - 1));
  ExpectCountWhole();
  EXPECT_EQ(unmarkedPaints, 0);
}

class PreviewTest : public SelectionTest {
 protected:
  void SetUp() override {
    pstwriter::MailMessage withBody = MakeMail("With a body");
    withBody.bodyPlain = "The first message's own text.";
    pstwriter::MailMessage bodiless = MakeMail("Without a body");
    bodiless.attachments.push_back(MakeAttachment("report.pdf"));
    pstwriter::MailMessage latin1 = MakeMail("Latin-1");
    latin1.senderName = "Zo\xc3\xa9 Caf\xc3\xa9";
    latin1.bodyHtml =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
        "<title>Caf\xe9 cr\xe8me</title></head><body><p>Gr\xfc\xdf" "e</p></body></html>";
    pstwriter::MailFolder top;
    top.folders.resize(1);
    top.folders[0].name = "Shapes";
    top.folders[0].messages = {withBody, bodiless, latin1};
    mailbox_ = runtime_.path() / "shapes.pst";
    pstwriter::WriteMailboxFile(mailbox_, top, pstwriter::StoreKeyFromSeed(60));
    OpenFolder(mailbox_, L"Shapes (");
    dynamic_cast<wxCheckBox&>(Control(ids::kOnlyWithAttach)).SetValue(false);
    panel().ApplyFilters();
    ASSERT_EQ(list().GetItemCount(), 3);
    ASSERT_TRUE(PumpUntil([this] { return frame_->previewHost().HasWindow(); }, 10s));
  }
  long RowOf(const wxString& subject) {
    for (long row = 0; row < list().GetItemCount(); ++row) {
      if (list().GetItemText(row, 0) == subject) return row;
    }
    return -1;
  }
  // The page the preview shows once the view has loaded it.
  std::string ShownPage(const fs::path& before) {
    EXPECT_TRUE(PumpUntil([&] {
      const fs::path shown = frame_->previewRequests().shownFolder();
      return !shown.empty() && shown != before;
    }, 15s)) << "selected row " << list().GetFirstSelected() << ", previewed "
             << panel().previewedMessage().value_or(-1);
    wxWebView& view = PreviewWebView(*frame_);
    EXPECT_TRUE(PumpUntil([&] { return view.GetCurrentURL().Contains(L"pst_preview") && !view.IsBusy(); }, 15s));
    return ReadPageFile(frame_->previewRequests().shownFolder() / "preview.html");
  }

  fs::path mailbox_;
};

TEST_F(PreviewTest, AMessageWithoutABodyShowsItsOwnHeaderAndAttachments) {
  ClickRow(RowOf(L"With a body"));
  const std::string first = ShownPage({});
  EXPECT_NE(first.find("The first message's own text."), std::string::npos);
  wxWebView& view = PreviewWebView(*frame_);
  EXPECT_TRUE(PumpUntil([&] { return view.GetCurrentTitle() == L"With a body"; }, 10s))
      << view.GetCurrentTitle();

  const fs::path firstFolder = frame_->previewRequests().shownFolder();
  Key(WXK_DOWN);
  ASSERT_EQ(list().GetItemText(list().GetFirstSelected(), 0), L"Without a body");
  const std::string second = ShownPage(firstFolder);
  EXPECT_EQ(second.find("The first message's own text."), std::string::npos);
  EXPECT_NE(second.find("Without a body"), std::string::npos);
  EXPECT_NE(second.find("report.pdf"), std::string::npos);
  EXPECT_TRUE(PumpUntil([&] { return view.GetCurrentTitle() == L"Without a body"; }, 10s))
      << view.GetCurrentTitle();
}

TEST_F(PreviewTest, ALatin1BodyAndANonAsciiSenderShowInOneCharset) {
  ClickRow(RowOf(L"Latin-1"));
  const std::string page = ShownPage({});
  // Header and body in UTF-8 under one declaration of it.
  EXPECT_NE(page.find("Zo\xc3\xa9 Caf\xc3\xa9"), std::string::npos);
  EXPECT_NE(page.find("Gr\xc3\xbc\xc3\x9f" "e"), std::string::npos);
  EXPECT_EQ(page.find("8859"), std::string::npos);
  // The view read the page in that charset: the body's own title comes out right.
  wxWebView& view = PreviewWebView(*frame_);
  EXPECT_TRUE(PumpUntil([&] { return view.GetCurrentTitle() == wxString::FromUTF8("Caf\xc3\xa9 cr\xc3\xa8me"); }, 10s))
      << view.GetCurrentTitle();
}

// A failed open leaves the window as it was, also while the open is tried: the mailbox, the
// clicked message and its page in the preview.
TEST_F(PreviewTest, AFailedOpenKeepsTheClickedMessageInThePreview) {
  const long clicked = RowOf(L"Latin-1");
  ASSERT_GT(clicked, 0);
  ClickRow(clicked);
  ShownPage({});
  wxWebView& view = PreviewWebView(*frame_);
  const wxString title = wxString::FromUTF8("Caf\xc3\xa9 cr\xc3\xa8me");
  ASSERT_TRUE(PumpUntil([&] { return view.GetCurrentTitle() == title; }, 10s));
  const fs::path shownFolder = frame_->previewRequests().shownFolder();
  const int32_t generation = frame_->previewRequests().generation();

  // The first 4 KiB of the mailbox: its magic, and nothing an open can read.
  const fs::path cut = runtime_.path() / "cut.pst";
  {
    std::ifstream in(mailbox_, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(cut, std::ios::binary) << head;
  }
  const std::size_t folders = TreeTexts(*panel().tree()).size();
  long rowsUnderBox = 0;
  SnapshotBoxCatcher boxes([&] { rowsUnderBox = list().GetItemCount(); });
  frame_->OpenArchive(cut);
  EXPECT_EQ(list().GetItemCount(), 3);
  EXPECT_EQ(TreeTexts(*panel().tree()).size(), folders);
  ASSERT_TRUE(PumpUntil([&] { return !boxes.messages.empty() && !frame_->IsOpening(); }, 60s));
  EXPECT_EQ(rowsUnderBox, 3);
  PumpFor(500ms);
  EXPECT_EQ(panel().archive().path, mailbox_);
  EXPECT_EQ(list().GetFirstSelected(), clicked);
  EXPECT_EQ(frame_->previewRequests().generation(), generation);
  EXPECT_EQ(frame_->previewRequests().shownFolder(), shownFolder);
  EXPECT_TRUE(fs::exists(shownFolder / "preview.html"));
  EXPECT_EQ(view.GetCurrentTitle(), title);
}

}  // namespace
