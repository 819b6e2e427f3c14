// One whole-process run of the main window's road from a mailbox to its first page, for
// timing beside another build of the window (`/usr/bin/time -v`, paired run by run):
//   window_first_page_tool [--all] [--preview] FILE
// The window opens FILE as a command-line open does, counts its folders and lists the folder
// it chooses; the run ends when that folder's first page is shown. `--all` lists messages
// without attachments too (the window's default shows only those with attachments).
// `--preview` then clicks the first row at once, as a user does who clicks as soon as the
// list shows, and the second row, if any, once the first is previewed; the run ends with the
// last preview.
// A preview counts as shown once the view has loaded the page written for the click and the
// preview's place on the screen shows marks away from its middle line (an empty pane shows
// none, the note that the preview is loading only there).
// Needs an X display (Xvfb). Prints the seconds from the window's start to the first page
// and the rows shown, and with `--preview` the seconds from each click to its preview; exit
// code 1 when no page or preview was shown within ten minutes.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "shell/window/export_panel.h"
#include "shell/window/main_frame.h"
#include "shell/window/preview_module.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"

namespace {

using Clock = std::chrono::steady_clock;

bool PumpUntil(const std::function<bool()>& done, Clock::duration limit) {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    while (loop->Pending()) loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Every folder of the tree shows its count.
bool TreeCounted(wxTreeCtrl& tree) {
  bool any = false;
  bool counted = true;
  std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& parent) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
         child = tree.GetNextChild(parent, cookie)) {
      any = true;
      if (!tree.GetItemText(child).EndsWith(L")")) counted = false;
      walk(child);
    }
  };
  walk(tree.GetRootItem());
  return any && counted;
}

// The page the preview's view last finished loading.
class LoadedPages {
 public:
  explicit LoadedPages(wxWindow& view) {
    view.Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& event) {
      event.Skip();
      last_ = event.GetURL().utf8_string();
    });
  }
  const std::string& last() const { return last_; }

 private:
  std::string last_;
};

template <typename Function>
Function ToolkitCall(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// Whether the window's place as the X server shows it has marks away from its middle line,
// where the note that the preview is loading stands (a message shows its headers and text
// there; an empty pane and the note show none).
bool ShowsMarksBesideTheMiddle(wxWindow& window) {
  static const auto root = ToolkitCall<void* (*)()>("gdk_get_default_root_window");
  static const auto grab = ToolkitCall<void* (*)(void*, int, int, int, int)>("gdk_pixbuf_get_from_window");
  static const auto pixelsOf = ToolkitCall<unsigned char* (*)(void*)>("gdk_pixbuf_get_pixels");
  static const auto strideOf = ToolkitCall<int (*)(void*)>("gdk_pixbuf_get_rowstride");
  static const auto channelsOf = ToolkitCall<int (*)(void*)>("gdk_pixbuf_get_n_channels");
  static const auto release = ToolkitCall<void (*)(void*)>("g_object_unref");
  if (!root || !grab || !pixelsOf || !strideOf || !channelsOf || !release) return true;
  const wxRect rect = window.GetScreenRect();
  void* shot = grab(root(), rect.x, rect.y, rect.width, rect.height);
  if (shot == nullptr) return false;
  const unsigned char* pixels = pixelsOf(shot);
  const int stride = strideOf(shot);
  const int channels = channelsOf(shot);
  const int middleTop = rect.height * 2 / 5;
  const int middleBottom = rect.height * 3 / 5;
  bool marks = false;
  for (int y = 0; y < rect.height && !marks; ++y) {
    if (y >= middleTop && y < middleBottom) continue;
    const unsigned char* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < rect.width && !marks; ++x) {
      marks = std::memcmp(row + x * channels, pixels, 3) != 0;
    }
  }
  release(shot);
  return marks;
}

// Clicks the row as a user does; the seconds until the preview shows its message, or a
// negative number when it did not within ten minutes.
double SecondsToPreview(CQuorvaleDlg& frame, const LoadedPages& pages, long row) {
  CThumbsListCtrl& list = frame.list();
  wxRect rect;
  if (row >= list.GetItemCount() || !list.GetItemRect(row, rect)) return -1;
  const std::filesystem::path folderBefore = frame.previewRequests().shownFolder();
  wxUIActionSimulator input;
  input.MouseMove(list.ClientToScreen(wxPoint(rect.x + 40, rect.y + rect.height / 2)));
  // The pointer's move reaches the list before the click does.
  PumpUntil([] { return false; }, std::chrono::milliseconds(50));
  const auto click = Clock::now();
  input.MouseClick();
  // Shown: the view has finished loading the page written for the click, in a folder of its
  // own, and its message is on the screen.
  const bool shown = PumpUntil(
      [&] {
        const std::filesystem::path& folder = frame.previewRequests().shownFolder();
        return !folder.empty() && folder != folderBefore &&
               pages.last().find(folder.string()) != std::string::npos &&
               ShowsMarksBesideTheMiddle(*frame.previewHost().window());
      },
      std::chrono::minutes(10));
  return shown ? std::chrono::duration<double>(Clock::now() - click).count() : -1;
}

// Clicks the first row, then the second if there is one, and prints how long each took to be
// previewed; false when one was not.
bool PrintPreviewDelays(CQuorvaleDlg& frame) {
  // The view is made at the window's first paint, mostly before the first page is shown.
  PumpUntil([&] { return frame.previewHost().HasWindow(); }, std::chrono::minutes(1));
  if (!frame.previewHost().HasWindow()) return false;
  const LoadedPages pages(*frame.previewHost().window());
  const double first = SecondsToPreview(frame, pages, 0);
  std::printf("first preview after %.3f s\n", first);
  if (first < 0 || frame.list().GetItemCount() < 2) return first >= 0;
  const double second = SecondsToPreview(frame, pages, 1);
  std::printf("second preview after %.3f s\n", second);
  return second >= 0;
}

int Run(const std::filesystem::path& mailbox, bool allMessages, bool preview) {
  const auto start = Clock::now();
  MainFrameOptions options;
  options.startPipeServer = false;
  options.closeOnTerminationSignals = false;
  options.previewFactory = [](PreviewHost::LinkOpener openLink) {
    return MakeModulePreviewHost(TAMBLET_PREVIEW_MODULE, std::move(openLink));
  };
  auto* frame = new CQuorvaleDlg(options);
  frame->Show();
  if (allMessages) {
    if (auto* box = dynamic_cast<wxCheckBox*>(
            frame->content().FindWindow(window_ids::kOnlyWithAttach))) {
      box->SetValue(false);
    }
  }
  frame->OpenArchive(mailbox);
  AttachmentExportPanel& panel = frame->panel();
  const bool shown = PumpUntil(
      [&] {
        return !frame->IsOpening() && TreeCounted(*panel.tree()) && !panel.IsLoadingMessages() &&
               frame->list().GetItemCount() > 0;
      },
      std::chrono::minutes(10));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%s after %.3f s, %d rows\n", shown ? "first page" : "no first page", seconds,
              frame->list().GetItemCount());
  const bool previewed = !shown || !preview || PrintPreviewDelays(*frame);
  frame->Close(true);
  PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, std::chrono::seconds(10));
  return shown && previewed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bool allMessages = false;
  bool preview = false;
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    if (std::strcmp(argv[arg], "--all") == 0) {
      allMessages = true;
    } else if (std::strcmp(argv[arg], "--preview") == 0) {
      preview = true;
    } else {
      break;
    }
  }
  if (arg != argc - 1) {
    std::fprintf(stderr, "usage: window_first_page_tool [--all] [--preview] FILE\n");
    return 2;
  }
  const std::filesystem::path mailbox = argv[argc - 1];
  int toolkitArgc = 1;
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(toolkitArgc, argv)) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  int result = 0;
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    result = Run(mailbox, allMessages, preview);
  }
  wxEntryCleanup();
  return result;
}
