/*
 * Hosts the message preview in a web view and lets through one expected navigation at a time.
 * Create builds the view with its event handlers. Navigate reads a page file, guards it and loads
 * it as text under its file URL, and NavigateBlank loads the blank page. Each sets expectedUrl_,
 * the single navigation OnNavigating allows, and askedUrl_, the page whose load end OnLoadEnded
 * reports. Other navigations are vetoed, or handed to the link opener when the policy says so, and
 * Destroy undoes Create and also runs from the destructor.
 */
#include "shell/window/html_preview_host.h"

#include <fstream>
#include <iterator>

#include <wx/webview.h>

#include "shell/window/preview_page_guard.h"

namespace {

// Views narrower or lower than this many pixels are not created.
constexpr int kMinimumSide = 4;
constexpr char kBlankUrl[] = "about:blank";

// ok tells only whether the file could be opened; the bytes come back as read, with no decoding.
std::string ReadWholeFile(const std::filesystem::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

HtmlPreviewHost::HtmlPreviewHost(LinkOpener linkOpener) : linkOpener_(std::move(linkOpener)) {}

HtmlPreviewHost::~HtmlPreviewHost() { Destroy(); }

// Any earlier view is destroyed first, so a repeated call replaces it; lastError_ stays empty only
// on success.
bool HtmlPreviewHost::Create(wxWindow* parent, const wxRect& rect, int id) {
  Destroy();
  lastError_.clear();
  if (parent == nullptr) {
    lastError_ = L"No parent window.";
    return false;
  }
  if (rect.width < kMinimumSide || rect.height < kMinimumSide) {
    lastError_ = L"Preview area is too small.";
    return false;
  }
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
    lastError_ = L"No web view is available on this system.";
    return false;
  }
  wxWebView* view = wxWebView::New(wxWebViewBackendDefault);
  if (view == nullptr) {
    lastError_ = L"The web view could not be created.";
    return false;
  }
  // Handlers and settings go in before the first page can load.
  view->Bind(wxEVT_WEBVIEW_NAVIGATING, &HtmlPreviewHost::OnNavigating, this);
  view->Bind(wxEVT_WEBVIEW_NEWWINDOW, &HtmlPreviewHost::OnNewWindow, this);
  view->Bind(wxEVT_WEBVIEW_LOADED, &HtmlPreviewHost::OnLoadEnded, this);
  view->Bind(wxEVT_WEBVIEW_ERROR, &HtmlPreviewHost::OnLoadEnded, this);
  // The about:blank that the view's Create loads is both the one navigation allowed and the load
  // end that gets reported.
  expectedUrl_ = kBlankUrl;
  askedUrl_ = kBlankUrl;
  if (!view->Create(parent, id, kBlankUrl, rect.GetPosition(), rect.GetSize())) {
    // The view has no parent yet, so it is deleted here; view_ is set only after a successful
    // Create.
    delete view;
    lastError_ = L"The web view could not be created.";
    return false;
  }
  view_ = view;
  scriptsOff_ = TurnOffWebViewScripts(view_->GetNativeBackend());
  navigationWatch_.Attach(view_->GetNativeBackend());
  loadingNote_.Attach(*view_, view_->GetNativeBackend());
  view_->EnableContextMenu(false);
  return true;
}

bool HtmlPreviewHost::Navigate(const std::filesystem::path& page) {
  if (view_ == nullptr) return false;
  // A page without a file URL, or one that cannot be opened, leaves the current page and both URLs
  // as they were.
  const std::optional<std::string> url = PathToFileUrl(page);
  if (!url) return false;
  bool read = false;
  const std::string html = ReadWholeFile(page, read);
  if (!read) return false;
  const std::string guarded = GuardPreviewPage(html);
  wxString text = wxString::FromUTF8(guarded);
  // FromUTF8 yields an empty string for bytes that are not valid UTF-8; the bytes are then read as
  // ISO-8859-1, where every byte maps to one character.
  if (text.empty() && !guarded.empty()) text = wxString(guarded.data(), wxConvISO8859_1, guarded.size());
  expectedUrl_ = *url;
  askedUrl_ = *url;
  // A wait for a painted frame of the earlier page, begun in OnLoadEnded, is ended before the new
  // page loads.
  loadingNote_.StopAwaiting();
  view_->SetPage(text, wxString::FromUTF8(*url));
  return true;
}

wxWindow* HtmlPreviewHost::window() const { return view_; }

void HtmlPreviewHost::NavigateBlank() {
  if (view_ == nullptr) return;
  // A blank page asked for and not yet begun is not asked for again: the second load would
  // stop the first, and the one navigation allowed being used up by the first, the engine
  // would refuse the second, leaving the page before on screen.
  if (expectedUrl_ == kBlankUrl) return;
  expectedUrl_ = kBlankUrl;
  askedUrl_ = kBlankUrl;
  loadingNote_.StopAwaiting();
  view_->LoadURL(kBlankUrl);
}

bool HtmlPreviewHost::Print() {
  if (view_ == nullptr) return false;
  view_->Print();
  return true;
}

void HtmlPreviewHost::Destroy() {
  if (view_ == nullptr) return;
  // Unbinding before the view is destroyed keeps its late events from reaching this object; the
  // cleared URLs leave no navigation allowed.
  view_->Unbind(wxEVT_WEBVIEW_NAVIGATING, &HtmlPreviewHost::OnNavigating, this);
  view_->Unbind(wxEVT_WEBVIEW_NEWWINDOW, &HtmlPreviewHost::OnNewWindow, this);
  view_->Unbind(wxEVT_WEBVIEW_LOADED, &HtmlPreviewHost::OnLoadEnded, this);
  view_->Unbind(wxEVT_WEBVIEW_ERROR, &HtmlPreviewHost::OnLoadEnded, this);
  navigationWatch_.Detach();
  loadingNote_.Detach();
  view_->Destroy();
  view_ = nullptr;
  expectedUrl_.clear();
  askedUrl_.clear();
}

void HtmlPreviewHost::MoveTo(const wxRect& rect) {
  if (view_ == nullptr) return;
  view_->SetSize(rect);
  view_->Refresh();
}

void HtmlPreviewHost::OnNavigating(wxWebViewEvent& event) {
  const std::string url = event.GetURL().utf8_string();
  const bool userClick = UserClicked(url);
  // kAllow uses up expectedUrl_, which is how NavigateBlank tells a blank load still pending from
  // one already begun; every other outcome ends in the veto below.
  switch (DecidePreviewNavigation(url, expectedUrl_, userClick)) {
    case PreviewNavigation::kAllow:
      expectedUrl_.clear();  // a reload or a refresh to the same page is refused
      return;
    case PreviewNavigation::kOpenOutside:
      if (linkOpener_) linkOpener_(url);
      break;
    case PreviewNavigation::kRefuse:
      break;
  }
  event.Veto();
}

void HtmlPreviewHost::OnNewWindow(wxWebViewEvent& event) {
  const std::string url = event.GetURL().utf8_string();
  // An empty expected URL allows nothing in a new window, so only a link the policy sends outside
  // is acted on.
  if (DecidePreviewNavigation(url, {}, UserClicked(url)) == PreviewNavigation::kOpenOutside) {
    if (linkOpener_) linkOpener_(url);
  }
}

void HtmlPreviewHost::ShowLoadingNote(const std::wstring& note) { loadingNote_.Show(note); }

void HtmlPreviewHost::OnLoadEnded(wxWebViewEvent& event) {
  // Skip lets other handlers of these events run too. Failed loads also end here, so an error
  // hides the note and still reports the page.
  event.Skip();
  // The end of a load that a later one stopped is not the page asked for.
  if (event.GetURL().utf8_string() != askedUrl_) return;
  const bool blank = askedUrl_ == kBlankUrl;
  // A message page loaded under the note is shown once a frame of it is on the screen.
  if (!blank && event.GetEventType() == wxEVT_WEBVIEW_LOADED && loadingNote_.shown()) {
    loadingNote_.AwaitPaintedPage([this] { TellPageShown(false); });
    return;
  }
  loadingNote_.Hide();
  TellPageShown(blank);
}

void HtmlPreviewHost::TellPageShown(bool blank) {
  if (pageShown_) pageShown_(blank);
}

// False when the watch has recorded no navigation for this URL.
bool HtmlPreviewHost::UserClicked(const std::string& url) const {
  const auto navigation = navigationWatch_.Latest(url);
  return navigation && navigation->linkClicked;
}
