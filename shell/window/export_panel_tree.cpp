// The export panel's folder tree: filling, check boxes, counting, selection, and the
// archive's reset and open results.
#include <algorithm>
#include <memory>
#include <optional>

#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "services/locale_manager.h"
#include "services/safe_format.h"
#include "shell/window/area_tips.h"
#include "shell/window/export_panel.h"
#include "shell/window/folder_icons.h"
#include "shell/window/folder_tree_images.h"
#include "shell/window/folder_tree_model.h"
#include "shell/window/report_throttle.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/toolkit_placement.h"
#include "shell/window/window_ids.h"
#include "shell/window/worker_events.h"

namespace ids = window_ids;

namespace {

// The tree's row reaches this far right of its text.
constexpr int kRowTextMargin = 2;

// Tree data of a folder's row: the folder's index, its whole text with that text's width and
// the width of the least the row shows of it, and the room the shown text was fitted to.
class FolderItemData : public wxTreeItemData {
 public:
  explicit FolderItemData(int32_t folderIndex) : index(folderIndex) {}
  int32_t index;
  wxString wholeText;
  int wholeWidth = 0;
  int leastWidth = 0;
  int fittedRoom = -1;
};

FolderItemData* FolderData(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  return item.IsOk() ? dynamic_cast<FolderItemData*>(tree.GetItemData(item)) : nullptr;
}

int TextWidthIn(const wxWindow& window, const std::wstring& text) {
  return window.GetTextExtent(text).GetWidth();
}

// Where a row's text starts in the tree's unscrolled pixels.
std::optional<int> TextLeft(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  wxRect rect;
  if (!tree.GetBoundingRect(item, rect, true)) return std::nullopt;
  return tree.CalcUnscrolledPosition(rect.GetTopLeft()).x;
}

// The room a check box takes before a row's icon, for a row that shows none: the tree's width
// is the same whether the export mode shows the check boxes or not. The tree leaves 2 pixels
// after a check box before an icon, 4 before a text.
int MissingCheckBoxRoom(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  wxImageList* boxes = tree.GetStateImageList();
  const bool shown = tree.GetItemState(item) != wxTREE_ITEMSTATE_NONE;
  if (shown || boxes == nullptr || boxes->GetImageCount() == 0) return 0;
  int width = 0;
  int height = 0;
  boxes->GetSize(0, width, height);
  return width + (tree.GetImageList() != nullptr ? 2 : 4);
}

// What the tree takes beside its rows: its frame and a vertical scroll bar.
int TreeFrameWidth(const wxTreeCtrl& tree) {
  return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &tree) + tree.FromDIP(12);
}

}  // namespace

wxString WholeFolderRowText(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  const FolderItemData* data = FolderData(tree, item);
  return data != nullptr ? data->wholeText : tree.GetItemText(item);
}

std::optional<wxString> FolderRowTipText(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  wxRect text;
  if (!item.IsOk() || !tree.GetBoundingRect(item, text, true)) return std::nullopt;
  const wxString whole = WholeFolderRowText(tree, item);
  if (whole == tree.GetItemText(item) && text.GetRight() < tree.GetClientSize().GetWidth()) return std::nullopt;
  return whole;
}

int32_t AttachmentExportPanel::FolderOfItem(const wxTreeItemId& item) const {
  if (tree_ == nullptr) return -1;
  const FolderItemData* data = FolderData(*tree_, item);
  return data != nullptr ? data->index : -1;
}

void AttachmentExportPanel::FillFolderTree() {
  ClearFolderTree();
  const std::vector<PstFolderInfo>& folders = archive_->folders;
  folderItems_.assign(folders.size(), wxTreeItemId());
  const bool foldersMode = IsFoldersMode();
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const PstFolderInfo& folder = folders[i];
    wxTreeItemId parent = tree_->GetRootItem();
    if (folder.parentIndex >= 0 && static_cast<std::size_t>(folder.parentIndex) < folders.size() &&
        folderItems_[static_cast<std::size_t>(folder.parentIndex)].IsOk()) {
      parent = folderItems_[static_cast<std::size_t>(folder.parentIndex)];
    }
    const int icon = folderImages_ != nullptr ? FolderIconFor(folder.name) : -1;
    const wxTreeItemId item = tree_->AppendItem(parent, FolderItemText(folder), icon, icon,
                                                new FolderItemData(static_cast<int32_t>(i)));
    tree_->SetItemState(item, foldersMode ? (folder.checked ? kTreeChecked : kTreeUnchecked)
                                          : wxTREE_ITEMSTATE_NONE);
    folderItems_[i] = item;
    UpdateFolderText(static_cast<int32_t>(i));
  }
}

void AttachmentExportPanel::ClearFolderTree() {
  tree_->DeleteChildren(tree_->GetRootItem());
  // The tip of a row that is gone goes with it.
  RefreshAreaTips(*tree_);
}

void AttachmentExportPanel::ExpandAllFolders() {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId top = tree_->GetFirstChild(tree_->GetRootItem(), cookie); top.IsOk();
       top = tree_->GetNextChild(tree_->GetRootItem(), cookie)) {
    tree_->ExpandAllChildren(top);
  }
}

void AttachmentExportPanel::UpdateFolderText(int32_t folderIndex) {
  if (folderIndex < 0 || static_cast<std::size_t>(folderIndex) >= folderItems_.size() ||
      static_cast<std::size_t>(folderIndex) >= archive_->folders.size()) {
    return;
  }
  const std::size_t index = static_cast<std::size_t>(folderIndex);
  FolderItemData* data = FolderData(*tree_, folderItems_[index]);
  if (data == nullptr) return;
  const PstFolderInfo& folder = archive_->folders[index];
  const std::wstring whole = FolderItemText(folder);
  data->wholeText = whole;
  data->wholeWidth = TextWidthIn(*tree_, whole);
  data->leastWidth = TextWidthIn(*tree_, LeastFolderItemText(folder));
  data->fittedRoom = -1;
  FitFolderRow(index);
}

void AttachmentExportPanel::FitFolderRow(std::size_t index) {
  const wxTreeItemId item = folderItems_[index];
  FolderItemData* data = FolderData(*tree_, item);
  if (data == nullptr) return;
  // The tree's client area, a scroll bar that is shown left out, with a small gap at its edge.
  const int room = tree_->GetClientSize().GetWidth() - tree_->FromDIP(4) -
                   TextLeft(*tree_, item).value_or(0) - kRowTextMargin;
  if (room == data->fittedRoom) return;
  data->fittedRoom = room;
  const auto measure = [this](const std::wstring& text) { return TextWidthIn(*tree_, text); };
  const wxString shown = data->wholeWidth <= room
                             ? data->wholeText
                             : wxString(FittedFolderItemText(archive_->folders[index], room, measure));
  if (shown != tree_->GetItemText(item)) tree_->SetItemText(item, shown);
}

void AttachmentExportPanel::FitFolderRows() {
  for (std::size_t i = 0; i < folderItems_.size() && i < archive_->folders.size(); ++i) FitFolderRow(i);
}

std::optional<AreaTip> AttachmentExportPanel::FolderRowTip(std::optional<wxPoint> clientPoint) const {
  if (tree_ == nullptr) return std::nullopt;
  int flags = 0;
  const wxTreeItemId item = clientPoint ? tree_->HitTest(*clientPoint, flags) : tree_->GetFocusedItem();
  wxRect row;
  if (!item.IsOk() || !tree_->GetBoundingRect(item, row)) return std::nullopt;
  const std::optional<wxString> text = FolderRowTipText(*tree_, item);
  if (!text) return std::nullopt;
  return AreaTip{*text, wxRect(0, row.y, tree_->GetClientSize().GetWidth(), row.height)};
}

void AttachmentExportPanel::OnTreeItemToolTip(wxTreeEvent& event) {
  // The tree sets no tip of its own: one tip for the whole tree stays where it first showed
  // while the pointer moves on over other rows. The row's own tip (FolderRowTip) is asked for
  // at once, as the toolkit hid the last row's as the pointer left it.
  event.Veto();
  RefreshAreaTips(*tree_);
}

void AttachmentExportPanel::UpdateFolderTexts() {
  for (std::size_t i = 0; i < folderItems_.size(); ++i) UpdateFolderText(static_cast<int32_t>(i));
}

void AttachmentExportPanel::OnArchiveLoaded() {
  FillFolderTree();
  ExpandAllFolders();
  autoSelected_ = false;
  ApplyModeToTree();
  UpdateExportCount();
  StartFolderCounting();
  AutoSelectFirstFolder(false);  // counts the mailbox stores are known before any recount
  pageTimer_.Start(kPageTimerMs);
  FitTreeWidth();
}

void AttachmentExportPanel::ShowArchiveError(const std::string& errorText) {
  wxMessageDialog box(&host_, wxString::FromUTF8(errorText),
                      LocaleManager::Instance().GetText(L"WARING"), wxOK | wxICON_WARNING);
  box.ShowModal();
}

void AttachmentExportPanel::Reset() {
  pageTimer_.Stop();
  StopExport();
  if (preview_.stopAndClear) preview_.stopAndClear();
  StopMessageLoading();
  loader_.Stop();
  StopFolderCounting();
  archive_->Close();
  if (tree_ != nullptr) ClearFolderTree();
  folderItems_.clear();
  treeWanted_ = 0;
  treeLeast_ = 0;
  currentFolder_ = -1;
  paging_.SetCurrentFolder(-1);
  every_.End();
  SetSelectedRows({});
  previewedMessage_.reset();
  ShowMessageRows({});
  autoSelected_ = false;
  if (preview_.showBlank) preview_.showBlank();
  UpdateExportCount();
}

void AttachmentExportPanel::AdoptArchive(std::unique_ptr<PstArchive> opened) {
  // Every thread on the archive has stopped: none holds it when it goes.
  Reset();
  archive_ = std::move(opened);
  counter_.UseArchive(*archive_);
  pageSource_.UseArchive(*archive_);
}

FolderCounter::Report AttachmentExportPanel::NewCountReport() {
  const int generation = ++countGeneration_;
  wxEvtHandler* window = &host_;
  // A mailbox of many small folders is counted faster than the window could show each one.
  auto counted = std::make_shared<ReportThrottle<FolderCountedRecord>>(
      [window](FolderCountedRecord record) { PostWorkerEvent(window, ids::WM_FOLDER_COUNTED, 0, record); },
      [](FolderCountedRecord& held, FolderCountedRecord&& newer) { held.folderIndex = newer.folderIndex; });
  return [window, generation, counted](int32_t folderIndex, bool final) {
    if (!final) {
      counted->Offer(FolderCountedRecord{generation, folderIndex, folderIndex});
      return;
    }
    counted->Flush();
    PostWorkerEvent(window, ids::WM_FOLDER_COUNTED, 1, FolderCountedRecord{generation});
  };
}

void AttachmentExportPanel::StartFolderCounting() {
  StopFolderCounting();
  counter_.Start(NewCountReport());
}

void AttachmentExportPanel::StopFolderCounting() { counter_.Stop(); }

void AttachmentExportPanel::ResumeFolderCounting() {
  counter_.ResumeIfUnfinished(NewCountReport());
}

void AttachmentExportPanel::StopAll() {
  pageTimer_.Stop();
  StopExport();
  StopMessageLoading();
  loader_.Stop();
  StopFolderCounting();
}

void AttachmentExportPanel::OnFolderCounted(wxThreadEvent& event) {
  const auto record = event.GetPayload<FolderCountedRecord>();
  if (record.generation != countGeneration_) return;  // from a count that was stopped
  const bool final = event.GetInt() != 0;
  if (final) {
    UpdateFolderTexts();
    if (countEnded_) countEnded_(counter_.UnreadableMessages());
  } else {
    for (int folder = record.firstFolderIndex; folder <= record.folderIndex; ++folder) UpdateFolderText(folder);
  }
  UpdateExportCount();
  AutoSelectFirstFolder(final);
  FitTreeWidth();
}

void AttachmentExportPanel::FitTreeWidth() {
  // The right edge of the widest row with its whole text, wherever the tree is scrolled, and
  // the tree's own room for its frame and scroll bar. At its least, every row shows the start
  // of its name and its whole count. Rows are measured with their check boxes, shown or not.
  int widest = 0;
  int least = 0;
  for (const wxTreeItemId& item : folderItems_) {
    const FolderItemData* data = FolderData(*tree_, item);
    const std::optional<int> shownLeft = data != nullptr ? TextLeft(*tree_, item) : std::nullopt;
    if (!shownLeft) continue;
    const int left = *shownLeft + MissingCheckBoxRoom(*tree_, item);
    widest = std::max(widest, left + data->wholeWidth + kRowTextMargin);
    least = std::max(least, left + std::min(data->wholeWidth, data->leastWidth) + kRowTextMargin);
  }
  const int frame = TreeFrameWidth(*tree_);
  const int wanted = widest == 0 ? 0 : widest + frame;
  const int leastWidth = least == 0 ? 0 : std::max(least + frame, window_layout::kTreeLeast);
  if (wanted != treeWanted_ || leastWidth != treeLeast_) {
    treeWanted_ = wanted;
    treeLeast_ = leastWidth;
    LayoutPanel();
  }
  FitFolderRows();
}

void AttachmentExportPanel::AutoSelectFirstFolder(bool final) {
  if (autoSelected_ || currentFolder_ >= 0) return;
  const std::optional<int32_t> target = AutoSelectTarget(archive_->folders, final);
  if (target) ChooseFolder(*target);
}

void AttachmentExportPanel::ChooseFolder(int32_t folderIndex) {
  if (folderIndex < 0 || static_cast<std::size_t>(folderIndex) >= folderItems_.size()) return;
  const wxTreeItemId item = folderItems_[static_cast<std::size_t>(folderIndex)];
  if (!item.IsOk()) return;
  autoSelected_ = true;
  programmaticSelection_ = true;
  tree_->SelectItem(item);
  programmaticSelection_ = false;
  tree_->EnsureVisible(item);
  SelectFolder(folderIndex);
}

void AttachmentExportPanel::OnTreeSelChanged(wxTreeEvent& event) {
  const int32_t folder = FolderOfItem(event.GetItem());
  if (!programmaticSelection_ && folder >= 0) {
    SelectFolder(folder);
    return;
  }
  UpdateExportCount();
}

void AttachmentExportPanel::OnTreeStateClick(wxTreeEvent& event) {
  ToggleFolderCheck(event.GetItem());
}

void AttachmentExportPanel::ToggleFolderCheck(const wxTreeItemId& item) {
  if (!item.IsOk()) return;
  const int state = tree_->GetItemState(item);
  if (state == wxTREE_ITEMSTATE_NONE) return;
  tree_->SetItemState(item, state == kTreeChecked ? kTreeUnchecked : kTreeChecked);
  UpdateExportCount();
}

void AttachmentExportPanel::ApplyModeToTree() {
  if (tree_ == nullptr) return;
  const bool foldersMode = IsFoldersMode();
  for (std::size_t i = 0; i < folderItems_.size() && i < archive_->folders.size(); ++i) {
    if (!folderItems_[i].IsOk()) continue;
    const int state = archive_->folders[i].checked ? kTreeChecked : kTreeUnchecked;
    tree_->SetItemState(folderItems_[i], foldersMode ? state : wxTREE_ITEMSTATE_NONE);
  }
}

bool AttachmentExportPanel::IsItemChecked(int32_t folderIndex) const {
  const wxTreeItemId item = folderItems_[static_cast<std::size_t>(folderIndex)];
  return item.IsOk() && tree_->GetItemState(item) == kTreeChecked;
}

int64_t AttachmentExportPanel::CountSelectedMessages() const {
  if (!IsFoldersMode()) {
    return every_.active() ? static_cast<int64_t>(every_.CountAmong(shownRows_)) : list_.GetSelectedItemCount();
  }
  std::vector<bool> checked(folderItems_.size());
  for (std::size_t i = 0; i < folderItems_.size(); ++i) {
    checked[i] = IsItemChecked(static_cast<int32_t>(i));
  }
  return CountCheckedMessages(archive_->folders, checked);
}

void AttachmentExportPanel::UpdateExportCount() {
  wxWindow* count = Control(ids::kExportCount);
  if (count == nullptr) return;
  const std::wstring& format = LocaleManager::Instance().GetText(L"PST_EXPORT_COUNT");
  const wxString text = services::SafeFormat(format, {CountSelectedMessages()});
  if (text == count->GetLabel()) return;
  count->SetLabel(text);
  // A longer number than the layout made room for: the row and the options make it again.
  if (count->IsShown() && count->GetSize().GetWidth() < count->GetTextExtent(text).GetWidth()) {
    LayoutPanel();
    PlaceAgainInToolkit(*count);
  }
}
