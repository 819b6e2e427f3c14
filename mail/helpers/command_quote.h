// Quoting of one argument for a command text.
#pragma once

#include <string>

// An argument without blank, tab or double quote (an empty one too) comes back unchanged;
// otherwise it is wrapped in double quotes with each inner double quote written as \".
// Backslashes are kept as they are.
std::wstring QuoteCommandArg(const std::wstring& argument);
