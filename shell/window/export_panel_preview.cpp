// The export panel's side of the message preview: which row is previewed and how its page
// is written.
#include "shell/window/export_panel.h"
#include "shell/window/thumbs_list_ctrl.h"

void AttachmentExportPanel::SetPreviewHooks(PreviewHooks hooks) { preview_ = std::move(hooks); }

void AttachmentExportPanel::PreviewSelectedMessage(int32_t cacheIndex) {
  if (!preview_.ensureHost || !preview_.ensureHost()) return;
  brantic::PstMessageInfo row;
  if (archive_.isOpen && cacheIndex >= 0 && GetMessageRow(cacheIndex, row)) {
    preview_.request(row);
    return;
  }
  // Dropped without waiting: the page writer may be held up behind an export.
  preview_.cancel();
  preview_.showBlank();
}

void AttachmentExportPanel::PreviewFirstSelected() {
  const long row = list_.GetFirstSelected();
  if (row < 0 || static_cast<std::size_t>(row) >= shownRows_.size()) return;
  PreviewSelectedMessage(shownRows_[static_cast<std::size_t>(row)]);
}

bool AttachmentExportPanel::WritePreview(const brantic::PstMessageInfo& row,
                                         std::filesystem::path& pagePath,
                                         std::filesystem::path& folderPath,
                                         std::string& errorText) {
  return archive_.WriteMessagePreview(row, pagePath, folderPath, errorText);
}
