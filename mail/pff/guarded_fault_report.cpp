/*
 * Counts every fault the guard reports in a process-wide atomic, and logs only the first fault of
 * each step name and code pair. The pair forms a key kept in a mutex-guarded set that lives until
 * the process ends, so threads reporting at once still log each key a single time.
 */
#include "mail/pff/guarded_fault_report.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "mail/log/pst_log.h"
#include "platform/never_destroyed.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kMaxKeyBytes = 127;
constexpr std::size_t kMaxLineBytes = 191;

std::atomic<std::uint32_t> faultCount{0};

struct LoggedFaults {
  std::mutex mutex;
  std::set<std::string> keys;
};

// Used by mail threads until the process ends, so never destroyed.
LoggedFaults& Logged() {
  static platform::NeverDestroyed<LoggedFaults> logged;
  return *logged;
}

std::string Hex8(std::uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(code));
  return text;
}

// Whether the key was not logged before; it counts as logged from now on.
bool FirstReportOf(const std::string& key) {
  LoggedFaults& logged = Logged();
  std::lock_guard lock(logged.mutex);
  return logged.keys.insert(key).second;
}

}  // namespace

void ReportGuardedFault(const char* stepName, std::uint32_t code) {
  // The count rises before the duplicate check, so repeated faults are counted even though they
  // are not logged again.
  faultCount.fetch_add(1);
  const std::string step = stepName != nullptr ? stepName : "?";
  // For step "walk" and code 42 the key is "walk/0000002a". The key is cut to 127 bytes before the
  // duplicate check, so two long step names that share their first bytes share one key.
  const std::string key(platform::CutUtf8ToBytes(step + "/" + Hex8(code), kMaxKeyBytes));
  if (!FirstReportOf(key)) return;
  const std::string line = "survived a structural exception 0x" + Hex8(code) + " in " + step +
                           " - the damaged item was skipped";
  PstLog("seh", std::string(platform::CutUtf8ToBytes(line, kMaxLineBytes)).c_str());
}

std::uint32_t GetGuardedFaultCount() { return faultCount.load(); }
