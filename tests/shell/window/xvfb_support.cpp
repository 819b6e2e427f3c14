/*
 * Helpers for the GUI tests that run against an X server: they drive the wx event loop by hand,
 * fake keys and clicks, read GTK state through symbols found at run time, grab screen pixels, walk
 * the folder tree, and build and tear down the main frame for each test. Everything waits through
 * PumpUntil, which dispatches on the loop that main activates before RUN_ALL_TESTS, so none of
 * these helpers work outside that loop. MainWindowTest keeps one frame in frame_: MakeWindow
 * creates it, the tree and folder helpers read it, and TearDown closes it and pumps until no
 * top-level window is left. The scoped classes each change shared state and undo it on
 * destruction: a language file beside the program, GLib log handlers, or check boxes cleared in
 * the frame.
 */
#include "tests/shell/window/xvfb_support.h"

#include <dlfcn.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string_view>
#include <thread>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include "platform/process_runner.h"
#include "platform/text.h"
#include "platform/user_folders.h"
#include "services/locale_manager.h"
#include "platform/tool_lookup.h"
#include "shell/window/export_panel.h"
#include "shell/window/preview_module.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"

namespace xvfbtest {

namespace fs = std::filesystem;

// Runs the toolkit's events until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    while (loop->Pending()) loop->Dispatch();
    // Events queued inside wx, such as posted or CallAfter ones, are not native events, so they
    // are handled here separately, followed by one idle round.
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    // done() is checked only after a round of dispatch, so a condition that already holds still
    // costs one round.
    if (done()) return true;
    // The sleep stops busy spinning; a 200 ms limit therefore gives fewer than 20 rounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The limit passed; done() was last tested just before the final sleep.
  return false;
}

void PumpFor(std::chrono::milliseconds time) {
  // The predicate never holds, so events are handled for the whole time.
  PumpUntil([] { return false; }, time);
}

void PressKey(int keyCode, int modifiers) {
  wxUIActionSimulator input;
  // Sends a press and a release of the key with the modifiers held.
  input.Char(keyCode, modifiers);
  // 150 ms lets a menu open or the focus move before the caller checks it.
  PumpFor(std::chrono::milliseconds(150));
}

wxWindow* FocusedChildOf(wxWindow& content) {
  wxWindow* focus = wxWindow::FindFocus();
  while (focus != nullptr && focus->GetParent() != &content) focus = focus->GetParent();
  if (focus != nullptr) return focus;
  using GetFocus = void* (*)(void* window);
  using IsAncestor = int (*)(void* widget, void* ancestor);
  // Found by name at run time, once, thanks to static; nothing here links against GTK.
  static const auto getFocus = reinterpret_cast<GetFocus>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
  static const auto isAncestor = reinterpret_cast<IsAncestor>(dlsym(RTLD_DEFAULT, "gtk_widget_is_ancestor"));
  // Without those symbols the question cannot be asked and no child is reported.
  if (getFocus == nullptr || isAncestor == nullptr) return nullptr;
  void* widget = getFocus(wxGetTopLevelParent(&content)->GetHandle());
  if (widget == nullptr) return nullptr;
  for (wxWindow* child : content.GetChildren()) {
    // A child matches when it is the focused widget itself or contains it.
    if (child->GetHandle() == widget || isAncestor(widget, child->GetHandle()) != 0) return child;
  }
  return nullptr;
}

namespace {

template <typename Function>
Function ToolkitCall(const char* name) {
  // The symbol is looked up among those already loaded in the process and cast to the requested
  // function type.
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

const char* TypeName(void* instance) {
  // GObject's type name for the instance, compared below with GTK class names.
  static const auto typeName = ToolkitCall<const char* (*)(void*)>("g_type_name_from_instance");
  return typeName(instance);
}

// The texts of the labels inside a widget, joined.
void AddLabelTexts(void* widget, void* texts) {
  // The signature fits GTK's child callback, so the function passes itself to forall; texts
  // carries a wxString* through void*.
  static const auto labelText = ToolkitCall<const char* (*)(void*)>("gtk_label_get_text");
  static const auto isA = ToolkitCall<int (*)(void*, gsize)>("g_type_check_instance_is_a");
  static const auto containerType = ToolkitCall<gsize (*)()>("gtk_container_get_type");
  static const auto forall = ToolkitCall<void (*)(void*, void (*)(void*, void*), void*)>("gtk_container_forall");
  // Label texts are appended with no separator between them.
  if (std::string_view(TypeName(widget)) == "GtkLabel") {
    *static_cast<wxString*>(texts) += wxString::FromUTF8(labelText(widget));
  }
  // Recurses into every container, internal children included, depth first.
  if (isA(widget, containerType()) != 0) forall(widget, &AddLabelTexts, texts);
}

}  // namespace

// Takes the first mapped GtkTooltipWindow among GTK's top-level windows, with its screen rectangle
// and the joined text of its labels; empty when none is shown.
std::optional<ShownTip> ShownToolkitTip() {
  static const auto toplevels = ToolkitCall<GList* (*)()>("gtk_window_list_toplevels");
  static const auto mapped = ToolkitCall<int (*)(void*)>("gtk_widget_get_mapped");
  static const auto windowOf = ToolkitCall<void* (*)(void*)>("gtk_widget_get_window");
  static const auto origin = ToolkitCall<int (*)(void*, int*, int*)>("gdk_window_get_origin");
  static const auto width = ToolkitCall<int (*)(void*)>("gdk_window_get_width");
  static const auto height = ToolkitCall<int (*)(void*)>("gdk_window_get_height");
  // The returned list belongs to the caller and is freed below; the windows in it are not.
  GList* windows = toplevels();
  std::optional<ShownTip> shown;
  // The loop ends at the first tooltip found.
  for (GList* at = windows; at != nullptr && !shown; at = at->next) {
    if (std::string_view(TypeName(at->data)) != "GtkTooltipWindow" || mapped(at->data) == 0) continue;
    void* window = windowOf(at->data);
    ShownTip tip;
    // Screen position of the tooltip's GDK window; its size is read next.
    origin(window, &tip.rect.x, &tip.rect.y);
    tip.rect.SetSize(wxSize(width(window), height(window)));
    AddLabelTexts(at->data, &tip.text);
    shown = tip;
  }
  // Frees only the list nodes.
  g_list_free(windows);
  return shown;
}

int BoxCatcher::Enter(wxDialog* dialog) {
  // A message box is recorded in messages and also, through the else branch, in titles, so titles
  // gets one entry per dialog.
  if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) messages.push_back(box->GetMessage());
  // A chooser's title is its message.
  if (const auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) {
    titles.push_back(chooser->GetMessage());
  } else if (const auto* chooser = dynamic_cast<wxDirDialog*>(dialog)) {
    titles.push_back(chooser->GetMessage());
  } else {
    titles.push_back(dialog->GetTitle());
  }
  // The stored answer is returned as the dialog's result, as if the user had chosen it.
  return answer_;
}

ToolkitMessageCounter::ToolkitMessageCounter(int level) {
  // A lambda without captures converts to the plain GLib handler type; each message bumps the
  // counter and is still printed by the default handler.
  const auto count = [](const gchar* domain, GLogLevelFlags flags, const gchar* message, gpointer data) {
    ++*static_cast<int*>(data);
    g_log_default_handler(domain, flags, message, nullptr);
  };
  for (const char* domain : {"Gtk", "Gdk", "GLib-GObject"}) {
    // level is a GLogLevelFlags mask; the handler gets &count_, and the domain and handler id are
    // kept so the destructor can remove it.
    handlers_.emplace_back(domain, g_log_set_handler(domain, static_cast<GLogLevelFlags>(level), count, &count_));
  }
}

ToolkitMessageCounter::~ToolkitMessageCounter() {
  // After this count_ is no longer touched by GLib.
  for (const auto& [domain, id] : handlers_) g_log_remove_handler(domain, id);
}

namespace {

// A rectangle of the screen written to file: the X server's own pixels through ImageMagick,
// the web view's process included; the toolkit's copy when ImageMagick is missing.
void GrabScreen(const wxRect& rect, const fs::path& file) {
  platform::ProcessRequest grab;
  grab.program = platform::FindTool("import");
  // The crop geometry reads WxH+X+Y: a rectangle at (10, 20) of 300 by 200 gives "300x200+10+20";
  // +repage drops the offset the PNG would otherwise keep.
  grab.arguments = {"-window", "root", "-crop",
                    std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" +
                        std::to_string(rect.x) + "+" + std::to_string(rect.y),
                    "+repage", file.string()};
  grab.timeout = std::chrono::seconds(20);
  // When import is not found or fails, the wx screen copy is saved instead.
  if (!grab.program.empty() && platform::RunProcess(grab).Succeeded()) return;
  ToolkitScreenCopy(rect).SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG);
}

}  // namespace

wxBitmap ToolkitScreenCopy(const wxRect& screenRect) {
  wxBitmap shot(screenRect.GetWidth(), screenRect.GetHeight(), 24);
  wxMemoryDC memory(shot);
  wxScreenDC screen;
  // Copies the screen area starting at the rectangle's origin to the bitmap's top left.
  memory.Blit(0, 0, screenRect.GetWidth(), screenRect.GetHeight(), &screen, screenRect.x, screenRect.y);
  // Deselects the bitmap so it can be returned and saved.
  memory.SelectObject(wxNullBitmap);
  return shot;
}

void SaveScreenshot(wxWindow& window, const fs::path& file) {
  // Raised, repainted and pumped for 100 ms so the window is on top and drawn before the grab.
  window.Raise();
  window.Update();
  PumpFor(std::chrono::milliseconds(100));
  // The X server counts its own pixels: the window's rectangle times the screen's scale.
  const double scale = window.GetContentScaleFactor();
  const wxRect logical = window.GetScreenRect();
  // With scale 2, a window at (100, 50) of 400 by 300 is grabbed as (200, 100) of 800 by 600.
  GrabScreen(wxRect(wxRound(logical.x * scale), wxRound(logical.y * scale),
                    wxRound(logical.width * scale), wxRound(logical.height * scale)),
             file);
}

wxImage ScreenImage(const wxRect& screenRect) {
  // The process id in the name keeps test processes running side by side from sharing one file.
  const fs::path file = fs::temp_directory_path() / ("tamblet-screen-" + std::to_string(::getpid()) + ".png");
  GrabScreen(screenRect, file);
  wxImage image(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG);
  std::error_code ignored;
  // A failed removal is ignored; the image has already been read.
  fs::remove(file, ignored);
  return image;
}

int MarkedPixels(wxWindow& window) {
  const double scale = window.GetContentScaleFactor();
  const wxRect rect = window.GetScreenRect();
  // Same scaling to device pixels as SaveScreenshot.
  return MarkedPixels(ScreenImage(wxRect(wxRound(rect.x * scale), wxRound(rect.y * scale),
                                         wxRound(rect.width * scale), wxRound(rect.height * scale))));
}

int MarkedPixels(const wxImage& image) {
  std::map<unsigned long, int> colours;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      // Packs red, green and blue into one 24-bit key per colour.
      ++colours[image.GetRed(x, y) << 16 | image.GetGreen(x, y) << 8 | image.GetBlue(x, y)];
    }
  }
  int background = 0;
  // The most frequent colour counts as background.
  for (const auto& [colour, count] : colours) background = std::max(background, count);
  // A 100 by 20 image with 1900 pixels of one colour gives 100; an empty image gives 0.
  return image.GetWidth() * image.GetHeight() - background;
}

fs::path ScreenshotPath(const std::string& name) {
  // Screenshots go in the folder of the path TAMBLET_SCREENSHOT names.
  return fs::path(TAMBLET_SCREENSHOT).parent_path() / name;
}

void ClickAt(wxWindow& window, const wxPoint& clientPoint) {
  wxUIActionSimulator input;
  input.MouseMove(window.ClientToScreen(clientPoint));
  // The pause between moving and clicking lets the pointer's arrival be handled first.
  PumpFor(std::chrono::milliseconds(50));
  input.MouseClick();
  PumpFor(std::chrono::milliseconds(50));
}

void ClickMiddle(wxWindow& window) {
  const wxSize size = window.GetClientSize();
  // Integer halves of the client size.
  ClickAt(window, wxPoint(size.GetWidth() / 2, size.GetHeight() / 2));
}

int CountExportedFiles(const fs::path& folder) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Counts regular files in every subfolder, leaving out the report file.
    if (entry.is_regular_file() && entry.path().filename() != "attachments-report.csv") ++files;
  }
  return files;
}

std::vector<wxString> TreeTexts(wxTreeCtrl& tree) {
  std::vector<wxString> texts;
  // Held in std::function so the lambda can call itself.
  std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& parent) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
         child = tree.GetNextChild(parent, cookie)) {
      // Depth-first pre-order; the root row itself is not included.
      texts.push_back(WholeFolderRowText(tree, child));
      walk(child);
    }
  };
  walk(tree.GetRootItem());
  return texts;
}

bool Contains(const std::vector<wxString>& texts, const wxString& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

wxTreeItemId FindFolderItem(wxTreeCtrl& tree, const wxString& prefix) {
  std::function<wxTreeItemId(const wxTreeItemId&)> find = [&](const wxTreeItemId& parent) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
         child = tree.GetNextChild(parent, cookie)) {
      // Returns the first row in pre-order whose text starts with the prefix; an invalid id when
      // none does.
      if (WholeFolderRowText(tree, child).StartsWith(prefix)) return child;
      if (const wxTreeItemId inner = find(child); inner.IsOk()) return inner;
    }
    return wxTreeItemId();
  };
  return find(tree.GetRootItem());
}

wxTreeItemId FindFolderWithCount(wxTreeCtrl& tree, int32_t messages) {
  // For 47 messages the suffix is "(47)".
  const wxString count = wxString::Format(L"(%d)", messages);
  for (const wxString& text : TreeTexts(tree)) {
    // The whole row text is used as a prefix, so the first row in pre-order starting with it is
    // returned.
    if (text.EndsWith(count)) return FindFolderItem(tree, text);
  }
  return wxTreeItemId();
}

std::vector<wxString> ColumnTexts(CThumbsListCtrl& list, int column) {
  std::vector<wxString> texts;
  // One text per row of the given column, in row order.
  for (long row = 0; row < list.GetItemCount(); ++row) {
    texts.push_back(list.GetItemText(row, column));
  }
  return texts;
}

LanguageFileBesideProgram::LanguageFileBesideProgram(const std::wstring& code, const std::string& lines)
    : file_(platform::ExecutableFolder() / (platform::WideToUtf8(code) + ".lan")) {
  // Written in binary so the bytes reach the file unchanged; the rescan makes the language manager
  // list the new code.
  std::ofstream(file_, std::ios::binary) << "\xef\xbb\xbf" << lines;
  LocaleManager::Instance().RescanLanguages();
}

LanguageFileBesideProgram::~LanguageFileBesideProgram() {
  std::error_code ignored;
  std::filesystem::remove(file_, ignored);
  // Removal errors are ignored; the rescan drops the language again.
  LocaleManager::Instance().RescanLanguages();
}

GeneratedMailbox::GeneratedMailbox(const std::string& name, const pstwriter::GeneratorRecipe& recipe)
    : path_(folder_.path() / name) {
  // The mailbox is written from the recipe as the object is built.
  pstwriter::WriteGeneratedMailbox(path_, recipe);
}

void ExportSettingsKeeper::ClearBox(CQuorvaleDlg& frame, int id) {
  auto& box = dynamic_cast<wxCheckBox&>(*frame.content().FindWindow(id));
  // The old value is kept before clearing so Restore can put it back.
  changedBoxes_.emplace_back(id, box.GetValue());
  box.SetValue(false);
}

void ExportSettingsKeeper::Restore(CQuorvaleDlg& frame) {
  // The panel returns to folders mode before the boxes are restored.
  frame.panel().OnModeCommand(window_ids::kModeFolders);
  for (const auto& [id, value] : changedBoxes_) {
    dynamic_cast<wxCheckBox&>(*frame.content().FindWindow(id)).SetValue(value);
  }
}

CQuorvaleDlg* MainWindowTest::MakeWindow(const std::wstring& pathToOpen, HelpEndpoints endpoints) {
  MainFrameOptions options;
  options.pathToOpen = pathToOpen;
  options.helpEndpoints = std::move(endpoints);
  // No pipe server is started for the test frame.
  options.startPipeServer = false;
  // The web engine's module of this build, which the program opens beside itself.
  options.previewFactory = [](PreviewHost::LinkOpener openLink) {
    return MakeModulePreviewHost(TAMBLET_PREVIEW_MODULE, std::move(openLink));
  };
  // frame_ is closed in TearDown.
  frame_ = new CQuorvaleDlg(options);
  frame_->Show();
  // Settled: shown, and the preview's web view made after the first paint, which holds the
  // events up for a while on a loaded machine, and showing its first page.
  PumpUntil(
      [this] {
        return frame_->IsShownOnScreen() && frame_->previewHost().HasWindow() &&
               frame_->previewHost().window()->IsShown();
      },
      kLoadedMachinePatience);
  return frame_;
}

bool MainWindowTest::TreeCounted(size_t folders) {
  const auto texts = TreeTexts(*frame_->panel().tree());
  // True only with exactly that many rows, each ending in ")", and the frame no longer opening.
  if (texts.size() != folders) return false;
  for (const wxString& text : texts) {
    if (!text.EndsWith(L")")) return false;
  }
  return !frame_->IsOpening();
}

bool MainWindowTest::ChosenFolderReadWhole(size_t folders) {
  AttachmentExportPanel& panel = frame_->panel();
  const auto folderChosen = [&] {
    return TreeCounted(folders) && panel.currentFolder() >= 0 && !panel.IsLoadingMessages();
  };
  // Waits for a chosen folder whose first messages are loaded before asking for the rest.
  if (!PumpUntil(folderChosen)) return false;
  // Asks for the rest of the folder, then waits until the whole folder is read.
  panel.LoadRestOfFolder({});
  return PumpUntil([&] { return panel.IsFolderReadWhole() && !panel.IsLoadingMessages(); });
}

::testing::AssertionResult MainWindowTest::OpenAndChooseFolder(
    const fs::path& mailbox, const std::function<wxTreeItemId(wxTreeCtrl&)>& find) {
  frame_->OpenArchive(mailbox);
  AttachmentExportPanel& panel = frame_->panel();
  wxTreeCtrl& tree = *panel.tree();
  wxTreeItemId folder;
  if (!PumpUntil([&] {
        // find runs again each round because the tree fills in while the archive opens.
        folder = find(tree);
        return !frame_->IsOpening() && folder.IsOk();
      }, kLoadedMachinePatience)) {
    // The failure lists every tree row to show what was there.
    return ::testing::AssertionFailure() << "no such folder: " << ::testing::PrintToString(TreeTexts(tree));
  }
  tree.SelectItem(folder);
  if (!PumpUntil([&] { return frame_->list().GetItemCount() > 0 && !panel.IsLoadingMessages(); },
                 kLoadedMachinePatience)) {
    return ::testing::AssertionFailure() << "the folder's rows were not listed";
  }
  return ::testing::AssertionSuccess();
}

wxString MainWindowTest::Label(int id) { return frame_->content().FindWindow(id)->GetLabel(); }

void MainWindowTest::TearDown() {
  if (frame_ != nullptr) {
    // Closes without asking, then waits up to 5 seconds until no top-level window is left, so the
    // next test starts from none.
    frame_->Close(true);
    PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, std::chrono::seconds(5));
  }
}

}  // namespace xvfbtest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The app instance must exist before wxEntryStart.
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no X display: skipped\n");
    // 77 is the exit code automake-style test runners treat as a skipped test.
    return 77;  // skipped
  }
  // Needed for the PNG loading and saving above.
  wxInitAllImageHandlers();
  int result = 0;
  {
    wxEventLoop loop;
    // Makes the loop active so PumpUntil finds it; the scope ends before wxEntryCleanup.
    wxEventLoopActivator active(&loop);
    result = RUN_ALL_TESTS();
  }
  wxEntryCleanup();
  return result;
}
