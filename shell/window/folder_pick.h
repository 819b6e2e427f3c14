// The folder picker's start and outcome: chosen, cancelled, failed before a choice, or a
// choice without a file-system path; the box each one shows and the log line of a failure.
#pragma once

#include <string>

enum class FolderPickResult { kChosen = 0, kCancelled = 1, kFailed = 2, kNoPath = 3 };

// From whether the picker could be shown, whether the user accepted, and the path it gave:
// an accepted pick needs an absolute path of an existing folder.
FolderPickResult ClassifyFolderPick(bool shown, bool accepted, const std::wstring& path);

// Where the chooser of a folder opens: at the folder the field names when that is the
// absolute path of an existing folder, else empty (the chooser's own start).
std::wstring ChooserStartFolder(const std::wstring& fieldText);

// The language key of the information box for a result; null when none is shown.
const wchar_t* FolderPickBoxKey(FolderPickResult result);

// The text of the "folder.pick.fail" log line: the result and the status of each step
// (initialisation, creation, showing, the path request), 0x80004005 for a step that failed
// or did not run.
std::string FolderPickFailText(FolderPickResult result, bool shown);
