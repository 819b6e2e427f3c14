// The current language's text of a key, for the window's files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/locale_manager.h"

inline const std::wstring& Text(std::wstring_view key) { return LocaleManager::Instance().GetText(key); }

// The text that says count: oneKey's for one, else manyKey's (LocaleManagerBase::GetCountText).
inline const std::wstring& CountText(std::int64_t count, std::wstring_view oneKey, std::wstring_view manyKey) {
  return LocaleManager::Instance().GetCountText(count, oneKey, manyKey);
}
