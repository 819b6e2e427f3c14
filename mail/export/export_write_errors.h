// What failed writes do to an export: the first error that leaves the destination unable to
// take more (no space, quota, I/O, read-only) stops the export; the others (a name the file
// system refuses, a file too large for it) fail their own file, and the last of them is the
// reason when nothing was written.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

class ExportWriteErrors {
 public:
  // True for the errors that stop an export.
  static bool StopsExport(const std::error_code& error);

  // Records the failed write of the file at `path`.
  void Note(std::string_view path, const std::error_code& error);
  // Records the failure of another step on `path`: `action` reads before the path, after
  // "cannot" ("create folder", "write the page of ... at").
  void NoteFailed(std::string_view action, std::string_view path, const std::error_code& error);

  bool stopped() const { return !stopText_.empty(); }
  // "Export incomplete: cannot write <path>: <reason>." (or what NoteFailed was told) once
  // stopped.
  const std::string& stopText() const { return stopText_; }
  const std::string& stopPath() const { return stopPath_; }
  // "Cannot write <path>: <reason>." (or what NoteFailed was told) of the last failure; empty
  // when none failed.
  const std::string& lastText() const { return lastText_; }

 private:
  std::string stopText_;
  std::string stopPath_;
  std::string lastText_;
};
