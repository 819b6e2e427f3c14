// The main window's own saved values under the program's registry key: the last
// destination, the picture pages' sizes, units and format, and the naming and canvas values
// of the settings record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "services/app_settings.h"

struct DialogValues {
  std::wstring lastDestination;  // "LastDir"; empty when none was saved
  // The picture pages' values, kept here as read so that saving writes them back unchanged.
  std::optional<std::uint32_t> width, height, widthType, heightType, format;
};

// Reads the values that exist into values and batch; a missing value leaves its field as it
// was, a "LastDir" equal to overwriteText is passed over, "width" and "height" of 0 too.
// False when the key can be neither opened nor created.
bool LoadDialogSettings(platform::RegistryStore& registry, const std::wstring& overwriteText,
                        DialogValues& values, BatchSettings& batch);

// Writes destination as "LastDir" unless it is empty or equals overwriteText, the picture
// pages' values that are known, and the naming and canvas values of batch.
bool SaveDialogSettings(platform::RegistryStore& registry, const std::wstring& overwriteText,
                        const std::wstring& destination, const DialogValues& values,
                        const BatchSettings& batch);
