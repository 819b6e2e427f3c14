


#include "services/diagnostic_log.h"
#include "services/locale_manager.h"
#include "shell/app/help_file.h"
#include "shell/picture_pages/dib_static.h"
#include "shell/picture_pages/options_dialog.h"
#include "shell/window/about_dialog.h"
#include "shell/window/button_widths.h"
#include "shell/window/control_placement.h"
#include "shell/window/export_panel.h"
#include "shell/window/focus_ring.h"
#include "shell/window/language_text.h"
#include "shell/window/list_row_marks.h"
#include "shell/window/main_frame.h"
#include "shell/window/main_window_layout.h"
#include "shell/window/message_tile_view.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/toolkit_placement.h"
#include "shell/window/unfocused_selection.h"
#include "shell/window/wait_dialog.h"
#include "shell/window/window_ids.h"
#include "shell/window/window_manager_probe.h"
#include <system_error>
#include <thread>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/stattext.h>

namespace ids = window_ids;

namespace {

constexpr int kMarqueeStepMs = 30;
// The destination field gives way to a longer status text down to this width.
constexpr int kLeastDestinationWidth = 120;



}  // namespace

CQuorvaleDlg::CQuorvaleDlg(MainFrameOptions options)
    : wxFrame(nullptr, wxID_ANY, Text(L"APP_NAME")), options_(std::move(options)) {
  helpCommands_ = std::make_unique<HelpMenuCommands>(*this, options_.helpEndpoints);
  // On a screen smaller than the window's design the content scrolls inside the window.
  scroller_ = new wxScrolledWindow(this, wxID_ANY);
  scroller_->SetScrollRate(FromDIP(10), FromDIP(10));
  content_ = new wxPanel(scroller_, wxID_ANY);
  CreateControls();
  CreateMenu();
  const window_layout::Size initial = window_layout::InitialClientSize();
  SetClientSize(initial.width, initial.height);
  LayoutControls();
  panel_ = std::make_unique<AttachmentExportPanel>(*content_, *list_);
  // While a mailbox is opened beside the open one, the bar and the status line are the open's.
  panel_->SetBusyDisplay([this](bool show, const wxString& text) {
    if (!opener_.Opening()) ShowBusy(show, text);
  });
  panel_->Create();
  HideUnfocusedSelection();
  focusRing_ = std::make_unique<FocusRing>(
      *content_, std::vector<wxWindow*>{panel_->tree(), list_, list_->tileView()},
      std::vector<wxWindow*>{content_->FindWindow(ids::kSplitter)});
  panel_->SetExportEndedHook([this] { OpenHeldPath(); });
  panel_->SetCountEndedHook([this](int64_t unreadable) { OnFolderCountEnded(unreadable); });
  CreatePicturePages();
  CreatePreview();
  BindCommands();
  BindExportCommands();
  ApplyLanguage();
  LoadDialogSettings();
  BindWorkerReports();
  Bind(wxEVT_SIZE, &CQuorvaleDlg::OnSize, this);
  content_->Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
    event.Skip();
    // The control the event names: the toolkit may not yet report the new focus.
    ScrollIntoView(event.GetWindow() != nullptr ? event.GetWindow() : wxWindow::FindFocus());
  });
  // The list's inner windows take the focus without telling the content.
  for (wxWindow* inner : list_->GetChildren()) {
    inner->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
      event.Skip();
      ScrollIntoView(list_);
    });
  }
  Bind(wxEVT_CHAR_HOOK, &CQuorvaleDlg::OnCharHook, this);
  // Back from a dialog: the page view does not always draw again where the dialog lay.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive()) RepaintPreview();
  });
  Bind(wxEVT_CLOSE_WINDOW, &CQuorvaleDlg::OnClose, this);
  marqueeTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { progress_->Pulse(); });
  waitDialog_ = new CWaitDlg(this, [this] { FinishFolderScan(); });
  list_->SetViewMode(1, false);
  ApplyTabOrder();
  for (wxWindow* child : content_->GetChildren()) {
    if (dynamic_cast<wxChoice*>(child) == nullptr) continue;
    child->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) { ScrollPageByWheel(event); });
  }
  FitToScreen();
  OpenCommandLinePath();
  if (options_.startPipeServer) StartPipeServer();
  if (options_.closeOnTerminationSignals) WatchTerminationSignals();
  // The web view is made once the window has been drawn: loading the web engine would hold
  // the first paint back.
  content_->Bind(wxEVT_PAINT, &CQuorvaleDlg::OnFirstContentPaint, this);
  helpCommands_->OfferCrashReportIfDumps();
}

CQuorvaleDlg::~CQuorvaleDlg() { StopWorkers(); }

void CQuorvaleDlg::CreateControls() {
  wxWindow* parent = content_;
  const auto button = [parent](int id, const wchar_t* key) {
    return new wxButton(parent, id, Text(key));
  };
  button(ids::kAddFiles, L"IDC_ADD_FILES");
  button(ids::kAddFolder, L"IDC_ADD_DIR");
  button(ids::kRemoveSelected, L"IDC_REMOVE_SEL");
  button(ids::kRemoveAll, L"IDC_REMOVE_ALL");
  button(ids::kOptions, L"IDC_OPTIONS");
  button(ids::kBrowse, L"IDC_BROWSE")->SetLabel(L"...");
  wxButton* start = button(ids::kStart, L"IDC_START");
  start->SetFont(start->GetFont().Bold());
  for (int id : {ids::kViewThumbnails, ids::kViewSmallIcons, ids::kViewDetails, ids::kViewList,
                 ids::kViewIcons}) {
    new wxButton(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  }
  new wxPanel(parent, ids::kPictureArea);
  new wxCheckBox(parent, ids::kUseFolderStructure, Text(L"IDC_CHECK_STRUCTURED"));
  new wxStaticText(parent, ids::kDestinationLabel, Text(L"IDC_STATIC_DEST"));
  new wxComboBox(parent, ids::kDestination);
  new wxStaticText(parent, ids::kStatusText, wxString(), wxDefaultPosition, wxDefaultSize,
                   wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  progress_ = new wxGauge(parent, ids::kProgress, 100);
  progress_->Hide();
  new wxStaticText(parent, ids::kExportCount, wxString(), wxDefaultPosition, wxDefaultSize,
                   wxST_NO_AUTORESIZE | wxALIGN_RIGHT);
  // The picture option pages go into this tab control; the export panel keeps it hidden.
  new wxNotebook(parent, ids::kTab);
  list_ = new CThumbsListCtrl(parent, ids::kList);
}

void CQuorvaleDlg::CreateMenu() {
  auto* file = new wxMenu;
  file->Append(ids::kAddFiles, Text(L"IDC_ADD_FILES"));
  file->Append(ids::kAddFolder, Text(L"IDC_ADD_DIR"));
  file->Append(ids::kRemoveSelected, Text(L"IDC_REMOVE_SEL"));
  file->Append(ids::kRemoveAll, Text(L"IDC_REMOVE_ALL"));
  file->AppendSeparator();
  file->Append(ids::MenuItemId(ids::kExit), Text(L"MENU_FILE_EXIT"));
  auto* view = new wxMenu;
  view->Append(ids::kViewThumbnails, Text(L"IDC_VIEW_THUMB"));
  view->Append(ids::kViewSmallIcons, Text(L"IDC_VIEW_SMALL"));
  view->Append(ids::kViewDetails, Text(L"IDC_VIEW_REPORT"));
  auto* help = new wxMenu;
  help->Append(ids::MenuItemId(ids::kHelpContents), Text(L"MENU_HELP_CONTACTS"));
  help->Append(ids::MenuItemId(ids::kSendFeedback), Text(L"MENU_HELP_FEEDBACK"));
  help->Append(ids::MenuItemId(ids::kSendLog), Text(L"MENU_HELP_SENDLOG"));
  help->AppendSeparator();
  help->Append(ids::MenuItemId(ids::kHelpAbout), Text(L"MENU_HELP_ABOUT"));
  auto* bar = new wxMenuBar;
  bar->Append(file, Text(L"MENU_FILE"));
  bar->Append(view, Text(L"MENU_VIEW"));
  bar->Append(help, Text(L"MENU_HELP"));
  SetMenuBar(bar);
  helpCommands_->LocalizeHelpMenu(*bar, true);
}

void CQuorvaleDlg::BindCommands() {
  const auto onCommand = [this](int id, auto handler) {
    Bind(wxEVT_MENU, [handler](wxCommandEvent&) { handler(); }, ids::MenuItemId(id));
    content_->Bind(wxEVT_BUTTON, [handler](wxCommandEvent&) { handler(); }, id);
  };
  onCommand(ids::kAddFiles, [this] { OnAddFiles(); });
  onCommand(ids::kAddFolder, [this] { OnAddFiles(); });
  onCommand(ids::kRemoveSelected, [this] { OnDeselectAll(); });
  onCommand(ids::kRemoveAll, [this] { OnDeselectAll(); });
  onCommand(ids::kExit, [this] { Close(); });
  onCommand(ids::kHelpAbout, [this] { OnAbout(); });
  onCommand(ids::kHelpContents, [this] { OnHelpContents(); });
  onCommand(ids::kOptions, [this] { OnOptions(); });
  helpCommands_->BindCommands();
  for (int id : {ids::kViewThumbnails, ids::kViewIcons, ids::kViewSmallIcons, ids::kViewList,
                 ids::kViewDetails}) {
    onCommand(id, [this, id] { OnViewMode(id); });
  }
  // The panel handles the filters.
  // Every other key goes on, so that menus, F10 and F1 work from the list as from elsewhere.
  // A Shift or Ctrl change may tell only of the focus.
  list_->Bind(wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& event) {
    event.Skip();
    panel_->OnListFocusChanged();
  });
  list_->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& event) {
    if (event.GetKeyCode() == WXK_DELETE) {
      OnDeselectAll();
      return;
    }
    event.Skip();
  });
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
    panel_->OnListMarkChanged(event.GetIndex(), true);
    panel_->UpdateExportCount();
    panel_->PreviewSelection();
  });
  list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& event) {
    panel_->OnListMarkChanged(event.GetIndex(), false);
    panel_->UpdateExportCount();
    // After the whole change: a click on another row deselects before it selects.
    CallAfter([this] { panel_->PreviewSelection(); });
  });
  for (int id : {ids::kExtAll, ids::kExtSelected}) {
    content_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { panel_->EnableTypeBoxes(); }, id);
  }
  for (int id : {ids::kModeFolders, ids::kModeMessages}) {
    content_->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { panel_->OnModeCommand(id); },
                   id);
  }
}

void CQuorvaleDlg::LayoutControls() {
  const wxSize client = content_->GetClientSize();
  auto placed = window_layout::LayoutMainWindow({client.GetWidth(), client.GetHeight()});
  if (const wxWindow* label = content_->FindWindow(ids::kDestinationLabel)) {
    window_layout::WidenLabel(placed, ids::kDestinationLabel, ids::kDestination,
                              label->GetBestSize().GetWidth());
  }
  window_layout::WidenButtons(placed, ButtonWidthNeeds(*content_));
  window_layout::WidenProgressBar(placed, FromDIP(window_layout::kProgressBarMinWidth));
  if (const wxWindow* status = content_->FindWindow(ids::kStatusText)) {
    const int designed = placed[ids::kStatusText].width;
    const int textWidth = status->GetTextExtent(status->GetLabel()).GetWidth() + FromDIP(4);
    window_layout::WidenStatusText(placed, textWidth, FromDIP(kLeastDestinationWidth));
    statusWidened_ = placed[ids::kStatusText].width > designed;
  }
  for (const auto& [id, rect] : placed) {
    PlaceControl(content_->FindWindow(id), rect);
  }
}

void CQuorvaleDlg::ShowStatusLine(const wxString& text) {
  wxWindow* status = content_->FindWindow(ids::kStatusText);
  if (status == nullptr || status->GetLabel() == text) return;
  status->SetLabel(text);
  if ((text.empty() && statusWidened_) ||
      status->GetSize().GetWidth() < status->GetTextExtent(text).GetWidth() + FromDIP(4)) {
    // The row's controls go back to the template's places: the panel places its own again.
    LayoutControls();
    if (panel_) panel_->LayoutPanel();
    PlaceAgainInToolkit(*status);
  }
}

void CQuorvaleDlg::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (content_ == nullptr) return;
  scroller_->SetSize(GetClientSize());
  scroller_->Scroll(0, 0);
  const wxSize view = scroller_->GetSize();
  const window_layout::Size bars{wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, scroller_),
                                 wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, scroller_)};
  wxSize least = ContentMinimumSize();
  // Twice at most: the options may ask for more room than the designed least once laid out.
  for (int pass = 0; pass < 2; ++pass) {
    const window_layout::Size content = window_layout::ScrolledContentSize(
        {view.GetWidth(), view.GetHeight()}, {least.GetWidth(), least.GetHeight()}, bars);
    content_->SetSize(content.width, content.height);
    // A content that fits across never scrolls sideways, whatever the toolkit's bars take.
    const bool down = content.height > view.GetHeight();
    const bool across = content.width > view.GetWidth() - (down ? bars.width : 0);
    scroller_->SetScrollRate(across ? FromDIP(10) : 0, FromDIP(10));
    scroller_->SetVirtualSize(content.width, content.height);
    LayoutControls();
    if (!panel_) return;
    panel_->LayoutPanel();
    const wxSize needed = panel_->LeastContentSize();
    if (needed.GetWidth() <= least.GetWidth() && needed.GetHeight() <= content.height) return;
    least.IncTo(wxSize(needed.GetWidth(), needed.GetHeight()));
  }
}

wxSize CQuorvaleDlg::ContentMinimumSize() const {
  // The designed smallest window less what the frame keeps for itself; narrower on a small
  // screen, where the tree, the list and the options shrink before the content scrolls.
  const wxSize frameOwn = GetSize() - GetClientSize();
  const wxSize designed =
      wxSize(window_layout::kMinimumWindowSize.width, window_layout::kMinimumWindowSize.height) -
      frameOwn;
  return wxSize(std::min(designed.GetWidth(), window_layout::kNarrowestContent), designed.GetHeight());
}

void CQuorvaleDlg::ScrollIntoView(wxWindow* focused) {
  // The content's own control that holds the focus, shown whole inside the scrolled view.
  wxWindow* control = focused;
  while (control != nullptr && control->GetParent() != content_) control = control->GetParent();
  if (control == nullptr) return;
  int unitX = 1;
  int unitY = 1;
  scroller_->GetScrollPixelsPerUnit(&unitX, &unitY);
  unitX = std::max(unitX, 1);
  unitY = std::max(unitY, 1);
  const wxPoint start = scroller_->GetViewStart();
  const window_layout::Point origin{start.x * unitX, start.y * unitY};
  const wxRect rect = control->GetRect();
  const wxSize view = scroller_->GetClientSize();
  const window_layout::Point wanted = window_layout::ScrollToShow(
      origin, {view.GetWidth(), view.GetHeight()}, {rect.x, rect.y, rect.width, rect.height});
  if (wanted == origin) return;
  // Rounded so that the control's far edge stays inside the view.
  const auto units = [](int pixels, int unit, bool forward) {
    return forward ? (pixels + unit - 1) / unit : pixels / unit;
  };
  scroller_->Scroll(units(wanted.x, unitX, wanted.x > origin.x),
                    units(wanted.y, unitY, wanted.y > origin.y));
}

void CQuorvaleDlg::FitToScreen() {
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect workArea =
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  const wxSize outer = GetSize();
  const window_layout::WindowSizes sizes = window_layout::FitWindowToScreen(
      {outer.GetWidth(), outer.GetHeight()},
      {window_layout::kMinimumWindowSize.width, window_layout::kMinimumWindowSize.height},
      {workArea.GetWidth(), workArea.GetHeight()});
  SetMinSize(wxSize(sizes.minimum.width, sizes.minimum.height));
  // A screen too small for the designed window: the window manager fits it to the work area
  // with its own frame, whose size is not known here. Asked for the whole work area instead,
  // it is sized to nothing for a moment while it is placed, which crushes the controls.
  const bool cut = sizes.initial.width < outer.GetWidth() || sizes.initial.height < outer.GetHeight();
  if (cut && WindowManagerRuns()) {
    SetClientSize(workArea.GetWidth() / 2, workArea.GetHeight() / 2);
    Maximize();
    return;
  }
  SetSize(wxSize(sizes.initial.width, sizes.initial.height));
  CentreOnScreen();
}

void CQuorvaleDlg::WatchTerminationSignals() {
  // The watcher's thread only queues the close; the window's thread closes as Exit does,
  // once every dialog that waits for an answer has been ended.
  modalDialogs_.emplace();
  signalWatcher_.Start([this](int signal) {
    CallAfter([this, signal] {
      LogEvent("app.signal", "signal=%d", signal);
      modalDialogs_->EndAll([this] { CallAfter([this] { Close(); }); });
    });
  });
}

void CQuorvaleDlg::OnDeselectAll() {
  UnmarkAllRows(*list_);
  panel_->UpdateExportCount();
}

void CQuorvaleDlg::OnViewMode(int commandId) {
  struct ViewMode {
    int id, mode;
    bool thumbnails;
  };
  static constexpr ViewMode kModes[] = {{ids::kViewThumbnails, 0, true},
                                        {ids::kViewIcons, 0, false},
                                        {ids::kViewSmallIcons, 2, false},
                                        {ids::kViewList, 3, false},
                                        {ids::kViewDetails, 1, false}};
  for (const ViewMode& view : kModes) {
    if (view.id == commandId) list_->SetViewMode(view.mode, view.thumbnails);
  }
}

void CQuorvaleDlg::OnAbout() {
  CAboutDlg box(this);
  box.ShowModal();
}

void CQuorvaleDlg::OnOptions() {
  COptionsDlg dialog(this, [this] { ApplyLanguage(); });
  dialog.ShowModal();
}

void CQuorvaleDlg::OnHelpContents() {
  // The opener may take its time: the window goes on meanwhile.
  try {
    std::thread([] { OpenHelpFile(); }).detach();
  } catch (const std::system_error&) {
  }
}

void CQuorvaleDlg::ShowBusy(bool show, const wxString& text) {
  ShowStatusLine(show ? text : mailboxNotice_);
  if (show) {
    progress_->Show();
    progress_->Pulse();
    marqueeTimer_.Start(kMarqueeStepMs);
  } else {
    marqueeTimer_.Stop();
    progress_->SetValue(0);
    progress_->Hide();
  }
}

void CQuorvaleDlg::OnClose(wxCloseEvent&) {
  shuttingDown_ = true;
  StopWorkers();
  SaveDialogSettings();
  Destroy();
}

void CQuorvaleDlg::StopWorkers() {
  helpCommands_->Stop();
  signalWatcher_.Stop();
  pipeServer_.Stop();
  convertList_.Stop();
  scanner_.StopAndJoin();
  opener_.Finish();
  // The export goes first: a page writer may wait for it.
  if (panel_) panel_->StopExport();
  if (previewRequests_) previewRequests_->Stop();
  if (panel_) panel_->StopAll();
  if (list_ != nullptr) list_->StopWorker();
  marqueeTimer_.Stop();
}
