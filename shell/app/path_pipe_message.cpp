/*
 * Builds and reads the path pipe's one message. The quoted path is cut from the command text, made
 * absolute, and written as UTF-16LE byte pairs. The receiver decodes the pairs, stopping at a zero
 * unit, and classifies the path as a folder or by its extension.
 */
#include "shell/app/path_pipe_message.h"

#include <filesystem>
#include <system_error>

#include "platform/text.h"

std::wstring QuotedCommandPath(std::wstring_view commandText) {
  if (commandText.empty() || commandText.front() != L'"') return {};
  if (commandText.size() < 2) return {};
  // The first and last characters are dropped, so "/a/b.pst" in double quotes gives /a/b.pst.
  return std::wstring(commandText.substr(1, commandText.size() - 2));
}

std::wstring PathInCallerFolder(const std::wstring& path, const std::filesystem::path& folder) {
  const std::filesystem::path typed(platform::WideToUtf8(path));
  if (path.empty() || typed.is_absolute() || folder.empty()) return path;
  // lexically_normal folds "." and ".." without touching the disk: folder /home/u and ../x.pst
  // give /home/x.pst.
  return platform::Utf8ToWide((folder / typed).lexically_normal().string());
}

std::optional<std::string> EncodePathMessage(std::wstring_view path) {
  const std::u16string units = platform::WideToUtf16(path);
  // Each unit takes two bytes, so at most 32768 UTF-16 units fit the 64 KiB bound.
  if (units.empty() || units.size() * 2 > kMaxPathMessageBytes) return std::nullopt;
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (const char16_t unit : units) {
    // Low byte first: L'A' (0x0041) becomes the bytes 0x41, 0x00.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::wstring DecodePathMessage(std::string_view bytes) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit == 0) break;
    units += unit;
  }
  return platform::Utf16ToWide(units);
}

ReceivedPathKind ClassifyReceivedPath(const std::wstring& path) {
  if (path.empty()) return ReceivedPathKind::kIgnored;
  const std::filesystem::path fsPath(platform::WideToUtf8(path));
  std::error_code error;
  // The error_code form returns false instead of throwing when the path cannot be examined.
  if (std::filesystem::is_directory(fsPath, error)) return ReceivedPathKind::kFolder;
  const std::string name = fsPath.filename().string();
  const std::size_t dot = name.rfind('.');
  // rfind takes the last dot, so archive.backup.PST yields .pst and counts as a mailbox.
  const std::string extension = dot == std::string::npos ? "" : platform::AsciiLower(name.substr(dot));
  return extension == ".pst" || extension == ".ost" ? ReceivedPathKind::kMailbox
                                                    : ReceivedPathKind::kIgnored;
}
