/*
 * Builds the hooks an UpdateCheckThread runs on and hands them to a new thread. The hooks are a
 * clock, an HTTP fetch of url, reads of the shared settings, and a save of the last-update time.
 */
#include "shell/update/background_update_check.h"

#include <ctime>

#include "services/app_settings.h"
#include "shell/update/http_text.h"

namespace update_check {

std::unique_ptr<UpdateCheckThread> StartBackgroundUpdateCheck(std::string url) {
  UpdateCheckHooks hooks;
  hooks.now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
  // url is captured by value, so the hook keeps its own copy after this call returns; the thread's
  // stop flag is passed on to the fetch.
  hooks.fetch = [url](const std::atomic<bool>& stop) { return HttpGetText(url, &stop); };
  hooks.lastUpdate = [] { return theSettings.Read([](const BatchSettings& s) { return s.lastUpdate; }); };
  hooks.disableUpdates = [] {
    return theSettings.Read([](const BatchSettings& s) { return s.disableUpdates != 0; });
  };
  hooks.onceMajorUpdate = [] {
    return theSettings.Read([](const BatchSettings& s) { return s.onceMajorUpdate != 0; });
  };
  hooks.storeLastUpdate = [](std::int64_t now) {
    // The new time is written and saved in one settings update.
    theSettings.UpdateAndSave([now](BatchSettings& s) { s.lastUpdate = now; });
  };
  // No window takes the offer: the stored time is the background check's visible effect.
  hooks.notify = [](const std::wstring&, bool) {};
  return std::make_unique<UpdateCheckThread>(std::move(hooks));
}

}  // namespace update_check
