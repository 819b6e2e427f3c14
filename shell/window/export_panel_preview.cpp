// The export panel's side of the message preview: which row is previewed and how its page
// is written.
#include <algorithm>

#include "shell/window/export_panel.h"
#include "shell/window/message_selection.h"
#include "shell/window/thumbs_list_ctrl.h"

void AttachmentExportPanel::SetPreviewHooks(PreviewHooks hooks) { preview_ = std::move(hooks); }

void AttachmentExportPanel::PreviewSelectedMessage(int32_t cacheIndex) {
  if (!preview_.ensureHost || !preview_.ensureHost()) return;
  brantic::PstMessageInfo row;
  if (archive_->isOpen && cacheIndex >= 0 && GetMessageRow(cacheIndex, row)) {
    previewedMessage_ = cacheIndex;
    preview_.request(row);
    return;
  }
  ShowPreviewOf(std::nullopt);
}

void AttachmentExportPanel::ShowPreviewOf(std::optional<int32_t> cacheIndex) {
  if (cacheIndex) {
    PreviewSelectedMessage(*cacheIndex);
    return;
  }
  previewedMessage_.reset();
  // Dropped without waiting: the page writer may be held up behind an export. No view is
  // made just to be blank.
  if (preview_.cancel) preview_.cancel();
  if (preview_.showBlank) preview_.showBlank();
}

void AttachmentExportPanel::PreviewSelection() {
  if (settingSelection_) return;
  bool previewedSelected = false;
  if (previewedMessage_) {
    const auto row = std::find(shownRows_.begin(), shownRows_.end(), *previewedMessage_);
    previewedSelected = row != shownRows_.end() && list_.IsSelected(row - shownRows_.begin());
  }
  const PreviewChange change = PreviewForSelection(previewedMessage_, previewedSelected,
                                                   MessageAtRow(shownRows_, list_.GetFirstSelected()));
  if (change.kind == PreviewChange::Kind::kShow) ShowPreviewOf(change.message);
  if (change.kind == PreviewChange::Kind::kBlank) ShowPreviewOf(std::nullopt);
}

bool AttachmentExportPanel::WritePreview(const brantic::PstMessageInfo& row,
                                         std::filesystem::path& pagePath,
                                         std::filesystem::path& folderPath,
                                         std::string& errorText) {
  // A message without a body shows its header block and attachment names.
  bool bodiless = false;
  return archive_->WriteMessagePreview(row, pagePath, folderPath, errorText, &bodiless);
}
