// Which paths the window opens: mailbox files by their extension, folders to scan, and the
// quoted path of a command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// True when the file name's extension is ".pst" or ".ost" in any case.
bool IsMailboxPath(const std::filesystem::path& path);

// The text between the first and the last character when the text begins with a double
// quote; nothing otherwise.
std::optional<std::wstring> QuotedCommandLinePath(std::wstring_view commandText);

// The folder the Open dialog starts in: the open mailbox's own folder while it exists, else
// the home folder.
std::filesystem::path OpenDialogFolder(const std::filesystem::path& openMailbox,
                                       const std::filesystem::path& home);

enum class OpenPathKind { kFolder, kMailbox, kOther };
// A folder (scanned), a mailbox file (opened) or anything else (ignored).
OpenPathKind ClassifyOpenPath(const std::filesystem::path& path);

// What happens to a mailbox handed to the window: opened now, held until the running export
// has ended (it would close the archive under the export), or ignored.
enum class OpenRequestAction { kOpenNow, kHoldUntilExportEnds, kIgnore };
OpenRequestAction DecideOpenRequest(bool shuttingDown, bool exporting, bool opening);

// The status line during an export: its count once known, the progress format (its "%d"s
// the done and the total) naming what is counted, followed by the notice of a mailbox that
// waits for its end, when there is one.
std::wstring ExportStatusLine(const std::wstring& progressFormat, int done, int total,
                              std::wstring_view heldNotice);
