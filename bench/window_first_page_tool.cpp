// One whole-process run of the main window's road from a mailbox to its first page, for
// timing beside another build of the window (`/usr/bin/time -v`, paired run by run):
//   window_first_page_tool [--all] [--preview] FILE
// The window opens FILE as a command-line open does, counts its folders and lists the folder
// it chooses; the run ends when that folder's first page is shown. `--all` lists messages
// without attachments too (the window's default shows only those with attachments).
// `--preview` then clicks the first row at once, as a user does who clicks as soon as the
// list shows, and the second row, if any, once the first is previewed; the run ends with the
// last preview.
// Needs an X display (Xvfb). Prints the seconds from the window's start to the first page
// and the rows shown, and with `--preview` the seconds from each click to its preview; exit
// code 1 when no page or preview was shown within ten minutes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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

// Clicks the row as a user does; the seconds until the preview shows its message, or a
// negative number when it did not within ten minutes.
double SecondsToPreview(CQuorvaleDlg& frame, long row) {
  CThumbsListCtrl& list = frame.list();
  wxRect rect;
  if (row >= list.GetItemCount() || !list.GetItemRect(row, rect)) return -1;
  const wxString subject = list.GetItemText(row, 0);
  wxUIActionSimulator input;
  input.MouseMove(list.ClientToScreen(wxPoint(rect.x + 40, rect.y + rect.height / 2)));
  // The pointer's move reaches the list before the click does.
  PumpUntil([] { return false; }, std::chrono::milliseconds(50));
  const auto click = Clock::now();
  input.MouseClick();
  const bool shown = PumpUntil(
      [&] {
        auto* view = dynamic_cast<wxWebView*>(frame.previewHost().window());
        return view != nullptr && !view->IsBusy() && view->GetCurrentTitle() == subject;
      },
      std::chrono::minutes(10));
  return shown ? std::chrono::duration<double>(Clock::now() - click).count() : -1;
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
  bool previewed = true;
  if (shown && preview) {
    const double first = SecondsToPreview(*frame, 0);
    std::printf("first preview after %.3f s\n", first);
    previewed = first >= 0;
    if (previewed && frame->list().GetItemCount() > 1) {
      const double second = SecondsToPreview(*frame, 1);
      std::printf("second preview after %.3f s\n", second);
      previewed = second >= 0;
    }
  }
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
