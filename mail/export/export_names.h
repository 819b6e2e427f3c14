// File names of exported attachments: one safe name component from any text, the fallback
// name, the date text and the output name of an attachment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Longest name component, in UTF-16 code units.
inline constexpr std::size_t kMaxFileNameUnits = 120;
// Longest name component the file system takes, in UTF-8 bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// One file or folder name component: bidirectional controls (brantic::IsBidiControl) go, so
// that no name reads in another order than it is; the characters \ / : * ? " < > | and NUL
// become "_", blanks and tabs are trimmed at both ends, control characters left inside (CR, LF, TAB,
// DEL, C1) become "_", the rest is cut to kMaxFileNameUnits UTF-16
// units and then to kMaxFileNameBytes UTF-8 bytes without splitting a character (a byte cut
// keeps a short extension). The names "." and ".." become "_" and "__", so the result never
// leaves the folder it is joined to. An all-blank text gives an empty name.
std::wstring SanitizeFileName(std::wstring_view text);

// The extension of a name for the type filter: from the last dot, ASCII letters in lower
// case (".pdf"); empty when there is no dot, the dot is last, or a \ or / follows it.
std::wstring GetExtensionLower(std::wstring_view name);

// "attachment_001.bin" for the 1-based ordinal of an attachment in its message.
std::wstring FormatFallbackName(int ordinal);

// A message's date for names and the report: the UTC date of a FILETIME as "2021-03-04",
// or "nodate" for zero and for a value no calendar date stands for.
std::string FormatExportDateText(std::uint64_t filetime);

// The name an attachment is written under. With date naming: the date text, "_" and the
// sanitised subject when that is not empty, "_" and the attachment's name. The result is
// sanitised as a whole; when nothing is left, the fallback name of the ordinal. The name
// leaves room within kMaxFileNameBytes for rename suffixes up to "_9999".
std::wstring BuildOutputFileName(std::wstring_view attachmentName, bool dateNaming,
                                 std::string_view dateText, std::wstring_view sanitizedSubject,
                                 int ordinal);
