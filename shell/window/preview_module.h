// Loads the web engine's module, which lies beside the program, and makes preview hosts with
// its entry point.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "shell/window/preview_host.h"

inline constexpr char kPreviewModuleFileName[] = "tamblet_preview.so";
inline constexpr char kPreviewModuleEntryName[] = "TambletMakePreviewHost";

// The module's entry point: a new host that hands clicked outside links to linkOpener.
extern "C" PreviewHost* TambletMakePreviewHost(const PreviewHost::LinkOpener& linkOpener);

// A host that opens the module at `module` when its view is first made, and stands for the
// module's own host from then on. When the module cannot be opened or lacks its entry point,
// Create fails with a lastError() that names the file and the cause.
std::unique_ptr<PreviewHost> MakeModulePreviewHost(std::filesystem::path module,
                                                   PreviewHost::LinkOpener linkOpener);
