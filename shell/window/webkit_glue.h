// What the web view's engine (WebKitGTK) tells and takes beyond the toolkit: its script and
// plug-in settings, and what kind of navigation each asked-for load is. The engine's entry
// points are looked up at run time in the process, where the toolkit's web view loaded them.
#pragma once

#include <optional>
#include <string>

// Turns scripts, plug-ins, local storage and file-URL access off in the view's settings;
// false when the engine's settings could not be reached.
bool TurnOffWebViewScripts(void* nativeView);

// Watches the navigation requests of one view: the toolkit asks about each load without
// saying whether the user clicked a link, so the engine's own record of the newest request
// is kept here while the toolkit asks.
class WebKitNavigationWatch {
 public:
  struct Navigation {
    std::string url;
    bool linkClicked = false;  // a link the user clicked
  };

  WebKitNavigationWatch() = default;
  ~WebKitNavigationWatch() { Detach(); }
  WebKitNavigationWatch(const WebKitNavigationWatch&) = delete;
  WebKitNavigationWatch& operator=(const WebKitNavigationWatch&) = delete;

  bool Attach(void* nativeView);
  void Detach();
  // The newest navigation request of the view, when it was for url.
  std::optional<Navigation> Latest(const std::string& url) const;
  // Called by the engine's hook for every policy decision of every view.
  void Record(const void* view, void* decision, int decisionType);

 private:

  void* view_ = nullptr;
  unsigned signalId_ = 0;
  unsigned long hookId_ = 0;
  std::optional<Navigation> latest_;
};
