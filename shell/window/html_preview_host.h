// The child window that shows a message's preview page: a web view with JavaScript off whose
// pages are shown under the preview's content policy, which refuses every navigation but its
// own and hands clicked http(s) and mailto links to the given opener. It lives in the web
// engine's module (preview_module.h) and in the tests that use it directly.
#pragma once

#include <filesystem>
#include <string>

#include "shell/window/preview_host.h"
#include "shell/window/web_view_loading_note.h"
#include "shell/window/webkit_glue.h"

class wxWebView;
class wxWebViewEvent;

class HtmlPreviewHost final : public PreviewHost {
 public:
  explicit HtmlPreviewHost(LinkOpener linkOpener);
  ~HtmlPreviewHost() override;
  HtmlPreviewHost(const HtmlPreviewHost&) = delete;
  HtmlPreviewHost& operator=(const HtmlPreviewHost&) = delete;

  bool Create(wxWindow* parent, const wxRect& rect, int id) override;
  bool Navigate(const std::filesystem::path& page) override;
  void NavigateBlank() override;
  void SetPageShownHandler(PageShownHandler handler) override { pageShown_ = std::move(handler); }
  void ShowLoadingNote(const std::wstring& note) override;
  bool LoadingNoteShown() const override { return loadingNote_.shown(); }
  bool Print();
  void Destroy();
  void MoveTo(const wxRect& rect) override;

  bool HasWindow() const override { return view_ != nullptr; }
  wxWindow* window() const override;
  wxWebView* view() const { return view_; }
  const std::wstring& lastError() const override { return lastError_; }
  // The engine's own script switch is off (the page's policy refuses scripts in any case).
  bool scriptsOff() const { return scriptsOff_; }

 private:
  bool UserClicked(const std::string& url) const;
  void OnNavigating(wxWebViewEvent& event);
  void OnNewWindow(wxWebViewEvent& event);
  void OnLoadEnded(wxWebViewEvent& event);
  void TellPageShown(bool blank);

  wxWebView* view_ = nullptr;
  std::wstring lastError_;
  bool scriptsOff_ = false;
  std::string expectedUrl_;  // the one navigation still allowed
  std::string askedUrl_;     // the page last asked for
  LinkOpener linkOpener_;
  PageShownHandler pageShown_;
  WebKitNavigationWatch navigationWatch_;
  WebViewLoadingNote loadingNote_;
};
