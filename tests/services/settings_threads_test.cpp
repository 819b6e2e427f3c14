// theSettings shared by threads: changes, reads, snapshots and saves at once stay whole.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/services/settings_fixture.h"

namespace {

using SettingsThreadsTest = SettingsTest;

TEST_F(SettingsThreadsTest, ConcurrentUpdatesReadsSnapshotsAndSavesKeepEveryStringWhole) {
  BatchSettings settings(store);
  const std::wstring shortName = L"Deutsch";
  // Swapping between a 7-character and a 200-character text makes a copy taken mid-assignment show
  // up as unequal fields or as a text that is neither.
  const std::wstring longName(200, L'x');  // beyond any small-string buffer
  // Both fields start equal, so the reader's first snapshot already satisfies its check.
  settings.Update([&](BatchSettings& s) { s.locale = s.themeName = shortName; });
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};

  auto writer = [&](const std::wstring& first, const std::wstring& second) {
    for (int i = 0; i < 500; ++i) {
      // Each Update sets locale and themeName to the same text in one call, so any reader sees
      // them differ only if it sees an update half done.
      settings.Update([&](BatchSettings& s) {
        s.locale = i % 2 ? first : second;
        s.themeName = s.locale;
        s.pstFormat = i % 3;
      });
    }
  };
  auto reader = [&] {
    while (!stop) {
      const BatchSettings copy = settings.Snapshot();
      if (copy.locale != copy.themeName) ++torn;
      settings.Read([&](const BatchSettings& s) {
        if (s.locale != shortName && s.locale != longName) ++torn;
        return 0;
      });
    }
  };
  auto saver = [&] {
    while (!stop) settings.Save();
  };

  std::vector<std::thread> threads;
  threads.emplace_back(reader);
  threads.emplace_back(saver);
  threads.emplace_back(writer, shortName, longName);
  threads.emplace_back(writer, longName, shortName);
  // The writers are joined first and only then is `stop` set, so the reader and the saver run for
  // the whole time the writers are active.
  threads[2].join();
  threads[3].join();
  stop = true;
  threads[0].join();
  threads[1].join();

  EXPECT_EQ(torn.load(), 0);
  // UpdateAndSave changes and writes in one call; a freshly loaded record must show the new
  // locale.
  settings.UpdateAndSave([&](BatchSettings& s) { s.locale = shortName; });
  BatchSettings reloaded(store);
  reloaded.Load();
  EXPECT_EQ(reloaded.locale, shortName);
}

}  // namespace
