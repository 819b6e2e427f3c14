// A registry of its own in a scratch folder, with helpers to reach the settings key.
#pragma once

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/text.h"
#include "services/app_settings.h"
#include "tests/support/scratch_folder.h"

// Gives each test its own registry file inside a scratch folder, plus helpers that write and read
// values under the settings key.
class SettingsTest : public ::testing::Test {
 protected:
  // Creates the settings key under the store's root on every call, so it comes back even after a
  // test deletes it; a failure is recorded and an empty key is still returned.
  platform::RegistryKey SettingsKey() {
    platform::RegistryKey key;
    EXPECT_EQ(platform::RegistryKey::Root(store).CreateSubKey(kSettingsRegistryKey, key), platform::RegistryStatus::Ok);
    return key;
  }

  void Store(std::wstring_view name, const platform::RegistryValue& value) {
    ASSERT_EQ(SettingsKey().SetValue(name, value), platform::RegistryStatus::Ok);
  }

  platform::RegistryValue Stored(std::wstring_view name) {
    platform::RegistryValue value;
    EXPECT_EQ(SettingsKey().QueryValue(name, value), platform::RegistryStatus::Ok) << platform::WideToUtf8(name);
    return value;
  }

  testsupport::ScratchFolder scratch;
  std::filesystem::path file = scratch.path() / "kestrelvan" / "registry.reg";
  // Members initialize in declaration order, so the scratch folder exists and `file` is set before
  // the store opens it.
  platform::RegistryStore store{file};
};
