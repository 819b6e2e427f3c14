// The main window's preview as the web view that the web engine's module made for it.
#pragma once

#include <wx/webview.h>

#include "shell/window/main_frame.h"

// Only once the window has made its view.
inline wxWebView& PreviewWebView(CQuorvaleDlg& frame) {
  return dynamic_cast<wxWebView&>(*frame.previewHost().window());
}
