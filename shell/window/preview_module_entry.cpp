/*
 * Exported by its C name with default visibility so that dlsym finds it; each call makes a new
 * host, which the caller owns.
 */
#include "shell/window/html_preview_host.h"
#include "shell/window/preview_module.h"

extern "C" [[gnu::visibility("default")]] PreviewHost* TambletMakePreviewHost(
    const PreviewHost::LinkOpener& linkOpener) {
  return new HtmlPreviewHost(linkOpener);
}
