#include "shell/window/mailbox_path.h"

#include <system_error>

#include "platform/text.h"

bool IsMailboxPath(const std::filesystem::path& path) {
  const std::string extension = platform::AsciiLower(path.filename().extension().string());
  return extension == ".pst" || extension == ".ost";
}

std::optional<std::wstring> QuotedCommandLinePath(std::wstring_view commandText) {
  if (commandText.empty() || commandText.front() != L'"') return std::nullopt;
  if (commandText.size() < 2) return std::wstring();
  return std::wstring(commandText.substr(1, commandText.size() - 2));
}

OpenPathKind ClassifyOpenPath(const std::filesystem::path& path) {
  if (path.empty()) return OpenPathKind::kOther;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return OpenPathKind::kFolder;
  return IsMailboxPath(path) ? OpenPathKind::kMailbox : OpenPathKind::kOther;
}

OpenRequestAction DecideOpenRequest(bool shuttingDown, bool exporting, bool opening) {
  if (shuttingDown) return OpenRequestAction::kIgnore;
  if (exporting) return OpenRequestAction::kHoldUntilExportEnds;
  return opening ? OpenRequestAction::kIgnore : OpenRequestAction::kOpenNow;
}
