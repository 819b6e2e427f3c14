// Turns the values of the extraction option controls into the engine's export options.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mail/export/attachment_export.h"

// What the option controls hold; the defaults are the controls' initial states.
struct ExportOptionControls {
  bool onlySelectedTypes = false;  // "Only selected" (1421) rather than "All"
  bool pdf = false;
  bool doc = false;
  bool xls = false;
  bool images = false;
  bool zip = false;
  std::wstring otherExtensions;  // typed into 1427; its hint is a placeholder, never content
  bool includeInline = false;
  bool skipSmall = true;
  std::wstring skipSmallKb = L"20";
  bool skipDuplicates = false;
  bool overwrite = false;
  int layoutSelection = 0;  // 1 "All into one folder"; -1 no selection
  int namingSelection = 0;  // 1 "Date_Subject_Name"
  bool writeReport = true;
};

// The largest threshold in KB whose byte count still fits the engine's 32-bit limit.
constexpr int32_t kMaxSkipSmallKb = static_cast<int32_t>(UINT32_MAX / 1024);

// The typed extensions: split at tab, blank, comma and semicolon, A to Z lowered, a leading
// dot added when missing, single dots dropped; order and duplicates kept.
std::vector<std::wstring> ParseTypedExtensions(std::wstring_view text);

// The threshold in KB: the digits' value when above 0 (at most kMaxSkipSmallKb), else 20.
int32_t ParseSkipSmallKb(std::wstring_view text);

// The export options of the controls; the cancel flag and the progress callback stay empty.
PwxExportOptions ReadExportOptions(const ExportOptionControls& controls);
