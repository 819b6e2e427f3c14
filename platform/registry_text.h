// The registry file's text: the format of a registry export, in UTF-8.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\kestrelvan\PWX]
//   @="default value"
//   "Locale"="English"
//   "disableUpdates"=dword:00000000
//   "lastUpdate"=hex:00,f1,53,65,00,00,00,00
//
// Text is quoted with "\" and '"' escaped; binary is "hex:" with lines continued by a
// trailing "\"; a value whose bytes have no such form is written as "hex(<type>):".
#pragma once

#include <string>
#include <string_view>

#include "platform/registry_tree.h"

namespace platform {

// Reads what it understands and skips every other line: a damaged or hand-edited file
// yields the keys and values that can be read, never an error.
RegistryTree ParseRegistryText(std::string_view text);

// Writes every key (the root only when it holds values), parents before children.
std::string FormatRegistryText(const RegistryTree& tree);

}  // namespace platform
