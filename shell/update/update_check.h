// The update check: the fetched version's text, the background pass's decisions, and the
// background loop on a joinable thread that a stop request ends at once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace update_check {

inline constexpr std::int64_t kCheckInterval = 86400;  // seconds between fetches
inline constexpr std::chrono::seconds kPassPause{300};
inline constexpr wchar_t kRunningVersion[] = L"1.3";
// Where the version and the download page are when the language texts name no web address.
inline constexpr wchar_t kBuiltinUpdateUrl[] = L"https://updates.tamblet.invalid/ver.html";
inline constexpr wchar_t kBuiltinDownloadUrl[] = L"https://updates.tamblet.invalid/download.html";

// The fetched text as the check uses it: at most its first 9 characters.
std::wstring CutVersionText(const std::wstring& text);

// The leading number of a text, read independent of the locale; 0 when it has none.
double VersionNumber(const std::wstring& text);

// Whether a background pass fetches now (a clock set back waits for lastUpdate + interval).
bool FetchIsDue(std::int64_t now, std::int64_t lastUpdate);

// What a background pass does with a fetched text.
struct FetchOutcome {
  bool storeTime = false;  // a text arrived: lastUpdate = now, settings saved
  bool notify = false;     // a higher version is on offer
  bool major = false;      // its whole-number part is above the running one's
};
FetchOutcome EvaluateFetchedVersion(const std::wstring& text, bool disableUpdates,
                                    bool onceMajorUpdate);

// What the menu command shows for a fetched text: the update dialog for any text that
// differs from the running version's, else "No Updates Found".
bool OffersUpdate(const std::wstring& fetched, const std::wstring& runningVersion);

// What the background loop needs from the program.
struct UpdateCheckHooks {
  std::function<std::int64_t()> now;
  std::function<std::wstring(const std::atomic<bool>& stop)> fetch;
  // Reads disableUpdates and onceMajorUpdate, and lastUpdate.
  std::function<std::int64_t()> lastUpdate;
  std::function<bool()> disableUpdates;
  std::function<bool()> onceMajorUpdate;
  // Stores lastUpdate and saves the settings.
  std::function<void(std::int64_t)> storeLastUpdate;
  // A higher version is on offer; called on the loop's thread.
  std::function<void(const std::wstring& version, bool major)> notify;
};

// Runs passes until a pass finds the check switched off or Stop is called; pauses between
// passes end early on Stop. An exception abandons one pass.
class UpdateCheckThread {
 public:
  explicit UpdateCheckThread(UpdateCheckHooks hooks,
                             std::chrono::milliseconds pause = kPassPause);
  ~UpdateCheckThread();
  UpdateCheckThread(const UpdateCheckThread&) = delete;
  UpdateCheckThread& operator=(const UpdateCheckThread&) = delete;

  // Asks the loop to end and waits for it.
  void Stop();
  bool Running() const { return running_.load(); }

 private:
  void UpdateCheckLoop();
  void RunPass();
  // Waits the pause; true when Stop was asked.
  bool PauseOrStop();

  UpdateCheckHooks hooks_;
  std::chrono::milliseconds pause_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{true};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace update_check
