// The picture converter's usage text, shown for a command line that asks for help or names
// options without a conversion.
#pragma once

#include <string>
#include <string_view>

// The fixed English text with the executable's file name (no folder) in its four places;
// lines end with "\r\n".
std::wstring ConverterUsageText(std::wstring_view exeFileName);
