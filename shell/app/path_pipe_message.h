// The one message that a second start sends through the path pipe: the path as UTF-16LE
// bytes without a terminator, at most kMaxPathMessageBytes; and which received paths count.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxPathMessageBytes = 64 * 1024;

// The path that a command text hands over: the text between its first and its last
// character when it begins with a double quote; empty otherwise.
std::wstring QuotedCommandPath(std::wstring_view commandText);

// A path as the caller typed it, made absolute against the caller's folder; an absolute or
// empty path, or one without a folder to resolve it in, stays as it is.
std::wstring PathInCallerFolder(const std::wstring& path, const std::filesystem::path& folder);

// The path as UTF-16LE bytes; nothing when it is empty or does not fit the bound.
std::optional<std::string> EncodePathMessage(std::wstring_view path);
// The path of a received message: the text up to the first zero character; a trailing odd
// byte is dropped.
std::wstring DecodePathMessage(std::string_view bytes);

enum class ReceivedPathKind { kIgnored, kFolder, kMailbox };

// A folder that exists, else a name whose extension is ".pst" or ".ost" in any case, else
// ignored (the empty path included).
ReceivedPathKind ClassifyReceivedPath(const std::wstring& path);
