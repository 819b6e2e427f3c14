// The current language's text of a key, for the window's files.
#pragma once

#include <string>
#include <string_view>

#include "services/locale_manager.h"

inline const std::wstring& Text(std::wstring_view key) { return LocaleManager::Instance().GetText(key); }
