/*
 * Sorts write errors into stopping and non-stopping ones and keeps the report sentences. Every
 * failure replaces lastText_, while only the first stopping error sets stopText_ and stopPath_.
 */
#include "mail/export/export_write_errors.h"

#include <cerrno>

bool ExportWriteErrors::StopsExport(const std::error_code& error) {
  // Errors of any other category never stop the export; only errno values are compared.
  if (error.category() != std::generic_category() && error.category() != std::system_category()) return false;
  switch (error.value()) {
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EROFS:
      return true;
    default:
      return false;
  }
}

void ExportWriteErrors::Note(std::string_view path, const std::error_code& error) { NoteFailed("write", path, error); }

void ExportWriteErrors::NoteFailed(std::string_view action, std::string_view path, const std::error_code& error) {
  const std::string whatAndReason = std::string(action) + " " + std::string(path) + ": " + error.message() + ".";
  lastText_ = "Cannot " + whatAndReason;
  // Once stopped, later errors update lastText_ only, so the stop text keeps the first cause.
  if (stopped() || !StopsExport(error)) return;
  stopText_ = "Export incomplete: cannot " + whatAndReason;
  stopPath_ = path;
}
