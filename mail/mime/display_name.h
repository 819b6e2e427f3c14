// Display names shown beside addresses, quoted where they would read as more than a name, and
// shown text without the bidirectional controls that would reorder it.
#pragma once

#include <string>
#include <string_view>

namespace brantic {

// Characters that make a display name read as two mailboxes, a group or an address.
inline constexpr std::string_view kNameSplitters = ",:;\"<";

// Whether the character is a bidirectional control: U+061C, U+200E and U+200F, U+202A to
// U+202E, U+2066 to U+2069 (marks, embeddings, overrides and isolates).
bool IsBidiControl(char32_t character);

// The UTF-8 text without its bidirectional controls: a name holding a right-to-left override
// would mirror the address after it, a subject "Invoice <U+202E>fdp.exe" read "Invoice exe.pdf".
std::string WithoutBidiControls(std::string_view text);

// The name without its bidirectional controls, in double quotes (its quotes and backslashes
// escaped) when it holds any of kNameSplitters: "Payroll <payroll@x>" stays a name beside the
// real address.
std::string ShownDisplayName(std::string_view name);

// The ";"-separated names of a display list (the To text of a stored message), each shown
// by ShownDisplayName, joined with "; ".
std::string ShownDisplayList(std::string_view displayList);

}  // namespace brantic
