/*
 * Small path and text rules that the main window uses when opening mailboxes and reporting export
 * progress.
 */
#include "shell/window/mailbox_path.h"

#include <system_error>

#include "platform/text.h"
#include "services/safe_format.h"

bool IsMailboxPath(const std::filesystem::path& path) {
  // Lower-cased, so "Inbox.PST" counts too; a name with no extension gives an empty string and is
  // not a mailbox.
  const std::string extension = platform::AsciiLower(path.filename().extension().string());
  return extension == ".pst" || extension == ".ost";
}

std::optional<std::wstring> QuotedCommandLinePath(std::wstring_view commandText) {
  if (commandText.empty() || commandText.front() != L'"') return std::nullopt;
  // A lone quote gives an empty path. For "ab", four characters with the quotes, substr(1, 2)
  // yields ab.
  if (commandText.size() < 2) return std::wstring();
  return std::wstring(commandText.substr(1, commandText.size() - 2));
}

std::filesystem::path OpenDialogFolder(const std::filesystem::path& openMailbox,
                                       const std::filesystem::path& home) {
  // The error_code overload makes a missing or unreadable folder return false instead of throwing.
  std::error_code error;
  const std::filesystem::path folder = openMailbox.parent_path();
  if (!openMailbox.empty() && !folder.empty() && std::filesystem::is_directory(folder, error)) {
    return folder;
  }
  return home;
}

OpenPathKind ClassifyOpenPath(const std::filesystem::path& path) {
  if (path.empty()) return OpenPathKind::kOther;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return OpenPathKind::kFolder;
  return IsMailboxPath(path) ? OpenPathKind::kMailbox : OpenPathKind::kOther;
}

std::wstring ExportStatusLine(const std::wstring& progressFormat, int done, int total,
                              std::wstring_view heldNotice) {
  std::wstring line;
  // With total 0 no count is shown. Example: format "%d of %d", done 3, total 10 and a notice give
  // "3 of 10 – notice".
  if (total > 0) line = services::SafeFormat(progressFormat, {done, total});
  if (!heldNotice.empty()) {
    if (!line.empty()) line += L" \u2013 ";
    line += heldNotice;
  }
  return line;
}

OpenRequestAction DecideOpenRequest(bool shuttingDown, bool exporting, bool opening) {
  // Shutting down outranks an export, and an export outranks an open already running, so a mailbox
  // sent during an export is held even while another opens.
  if (shuttingDown) return OpenRequestAction::kIgnore;
  if (exporting) return OpenRequestAction::kHoldUntilExportEnds;
  return opening ? OpenRequestAction::kIgnore : OpenRequestAction::kOpenNow;
}
