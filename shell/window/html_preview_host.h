// The child window that shows a message's preview page: a web view with JavaScript off whose
// pages are shown under the preview's content policy, which refuses every navigation but its
// own and hands clicked http(s) and mailto links to the system's opener.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <wx/gdicmn.h>

#include "shell/window/webkit_glue.h"

class wxWebView;
class wxWebViewEvent;
class wxWindow;

class HtmlPreviewHost {
 public:
  // Receives a clicked outside link; the system's opener when none is given.
  using LinkOpener = std::function<void(const std::string& url)>;

  explicit HtmlPreviewHost(LinkOpener linkOpener = {});
  ~HtmlPreviewHost();
  HtmlPreviewHost(const HtmlPreviewHost&) = delete;
  HtmlPreviewHost& operator=(const HtmlPreviewHost&) = delete;

  // Makes the web view at rect (the parent's client coordinates) with the given id; on
  // failure false, no window, and lastError() says why.
  bool Create(wxWindow* parent, const wxRect& rect, int id);
  // Shows a local HTML file; nothing without a view, with an empty path or a missing file.
  void Navigate(const std::filesystem::path& page);
  void NavigateBlank();
  bool Print();
  void Destroy();
  void MoveTo(const wxRect& rect);

  bool HasWindow() const { return view_ != nullptr; }
  wxWebView* view() const { return view_; }
  const std::wstring& lastError() const { return lastError_; }
  // The engine's own script switch is off (the page's policy refuses scripts in any case).
  bool scriptsOff() const { return scriptsOff_; }

 private:
  bool UserClicked(const std::string& url) const;
  void OnNavigating(wxWebViewEvent& event);
  void OnNewWindow(wxWebViewEvent& event);

  wxWebView* view_ = nullptr;
  std::wstring lastError_;
  bool scriptsOff_ = false;
  std::string expectedUrl_;  // the one navigation still allowed
  LinkOpener linkOpener_;
  WebKitNavigationWatch navigationWatch_;
};
