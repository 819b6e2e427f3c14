/*
 * Exposes the platform's UTF-8 and wide-string conversions to mail code, plus a null-tolerant
 * wide-string copy.
 */
#include "mail/helpers/wide_text.h"

#include "platform/text.h"

std::wstring Utf8ToWide(const std::string& utf8) { return platform::Utf8ToWide(utf8); }

std::string WideToUtf8(const std::wstring& wide) { return platform::WideToUtf8(wide); }

std::wstring WStringFromPtr(const wchar_t* text) { return text == nullptr ? std::wstring() : std::wstring(text); }
