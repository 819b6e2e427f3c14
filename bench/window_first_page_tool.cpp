// One whole-process run of the main window's road from a mailbox to its first page, for
// timing beside another build of the window (`/usr/bin/time -v`, paired run by run):
//   window_first_page_tool [--all] FILE
// The window opens FILE as a command-line open does, counts its folders and lists the folder
// it chooses; the run ends when that folder's first page is shown. `--all` lists messages
// without attachments too (the window's default shows only those with attachments).
// Needs an X display (Xvfb). Prints the seconds from the window's start to the first page
// and the rows shown; exit code 1 when no page was shown within ten minutes.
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

#include "shell/window/export_panel.h"
#include "shell/window/main_frame.h"
#include "shell/window/preview_module.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"

namespace {

using Clock = std::chrono::steady_clock;

bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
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

int Run(const std::filesystem::path& mailbox, bool allMessages) {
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
  frame->Close(true);
  PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, std::chrono::seconds(10));
  return shown ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool allMessages = argc == 3 && std::strcmp(argv[1], "--all") == 0;
  if (argc != 2 && !allMessages) {
    std::fprintf(stderr, "usage: window_first_page_tool [--all] FILE\n");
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
    result = Run(mailbox, allMessages);
  }
  wxEntryCleanup();
  return result;
}
