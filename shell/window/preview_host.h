// The message preview's page view as the window holds it. The web engine behind it lives in a
// module of its own (preview_module.h), so that a start shows the window before the engine's
// libraries are loaded.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <wx/gdicmn.h>

class wxWindow;

class PreviewHost {
 public:
  // Receives a clicked outside link.
  using LinkOpener = std::function<void(const std::string& url)>;
  // Told on the window's thread that the view has finished the page it was last asked for,
  // loaded or failed; `blank` for the blank page. A message page loaded under the loading
  // note is told once the view has drawn it on the screen.
  using PageShownHandler = std::function<void(bool blank)>;

  virtual ~PreviewHost() = default;

  // Makes the view at rect (the parent's client coordinates) with the given id; on failure
  // false, no window, and lastError() says why.
  virtual bool Create(wxWindow* parent, const wxRect& rect, int id) = 0;
  // Shows a local HTML file; whether its load began: none without a view, with an empty path
  // or a missing file.
  virtual bool Navigate(const std::filesystem::path& page) = 0;
  virtual void NavigateBlank() = 0;
  // Set before Create; the view made then tells it of every page it has shown.
  virtual void SetPageShownHandler(PageShownHandler handler) = 0;
  // Draws note over the view until it has shown the page last asked for, or that page failed;
  // nothing without a view.
  virtual void ShowLoadingNote(const std::wstring& note) = 0;
  virtual bool LoadingNoteShown() const = 0;
  virtual void MoveTo(const wxRect& rect) = 0;
  virtual bool HasWindow() const = 0;
  // The view's window; null before Create succeeds.
  virtual wxWindow* window() const = 0;
  virtual const std::wstring& lastError() const = 0;
};

// Makes a preview host; the window's default loads the engine's module beside the program.
using PreviewHostFactory =
    std::function<std::unique_ptr<PreviewHost>(PreviewHost::LinkOpener linkOpener)>;
