/*
 * Runs a wxListView in one of two modes. In one mode it shows file rows, keeping paths_ in step
 * with the rows. In the other it shows a virtual report whose texts come from a RowText callback.
 * Thumbnails are decoded on worker_ and posted back as events. OnThumbnailReady passes each result
 * through the Rows adapter to ApplyThumbnailResult, and a row's item data holds its thumbnail
 * index in thumbImages_. Image 0 of that list is a placeholder, and RowImage falls back to it.
 * While a row source is shown outside the report mode, a MessageTileView covers the list and
 * follows its size, focus and repaints. ShowRows enters the row-source mode, and LeaveRowSource,
 * called by AddFile and RemoveAllFiles, leaves it.
 */
#include "shell/window/thumbs_list_ctrl.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>

#include "picture/thumbs/exif_thumbnail_cell.h"
#include "picture/thumbs/thumbnail_rows.h"
#include "picture/thumbs/thumbnail_source.h"
#include "platform/text.h"
#include "shell/window/desktop_file_icons.h"
#include "shell/window/kit_bitmap.h"
#include "shell/window/message_icon.h"
#include "shell/window/message_tile_view.h"
#include "shell/window/path_file_name.h"
#include "shell/window/window_ids.h"
#include "shell/window/worker_events.h"

namespace {

using thumbs::kThumbHeight;
using thumbs::kThumbWidth;

// Shared by every view; ApplyStyle replaces only the view type and virtual bits.
constexpr long kCommonStyle = wxLC_HRULES | wxLC_VRULES | wxLC_AUTOARRANGE | wxBORDER_SUNKEN;
// Size text is written only when the report has more columns than this index.
constexpr int kSizeColumn = 2;


// Called only outside mode 1, because the tile view replaces only the other modes; mode 0 and
// unknown modes give icons.
MessageTileView::Look TileLook(int mode) {
  switch (mode) {
    case 2:
      return MessageTileView::Look::kSmallIcons;
    case 3:
      return MessageTileView::Look::kList;
    default:
      return MessageTileView::Look::kIcons;
  }
}

// Mode 1 and any unknown mode give the report.
long ViewStyle(int mode) {
  switch (mode) {
    case 0:
      return wxLC_ICON;
    case 2:
      return wxLC_SMALL_ICON;
    case 3:
      return wxLC_LIST;
    default:
      return wxLC_REPORT;
  }
}

// A white cell with a light grey outline at thumbnail size, which rows show until their thumbnail
// is made.
wxBitmap ThumbnailPlaceholder() {
  wxBitmap bitmap(kThumbWidth, kThumbHeight, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxLIGHT_GREY_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, kThumbWidth, kThumbHeight);
  // Releases the bitmap from the DC before it is returned.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

// The file rows as the thumbnail result handler sees them.
class CThumbsListCtrl::Rows : public thumbs::ThumbnailRows {
 public:
  explicit Rows(CThumbsListCtrl& list) : list_(list) {}
  // While a row source is shown, the handler sees zero rows.
  long RowCount() const override { return list_.rowText_ ? 0 : list_.GetItemCount(); }
  std::wstring PathOf(long row) const override { return list_.GetPath(row); }
  long ItemData(long row) const override { return static_cast<long>(list_.GetItemData(row)); }
  void SetItemData(long row, long data) override { list_.SetItemPtrData(row, static_cast<wxUIntPtr>(data)); }
  void SetSizeText(long row, const std::wstring& text) override {
    if (list_.GetColumnCount() > kSizeColumn) list_.SetItem(row, kSizeColumn, text);
  }
  int AddThumbnailImage(const CxImage& image) override {
    list_.PlaceholderIndex();  // image 0 stays the placeholder, item data 0 a row as added
    const wxBitmap bitmap = BitmapFromKitImage(image);
    return bitmap.IsOk() ? list_.thumbImages_.Add(bitmap) : -1;
  }
  void ShowRowImage(long row, int) override {
    // RowImage shows the new index only while the thumbnail list is in use; in other views the row
    // keeps image 0.
    list_.SetItemImage(row, list_.RowImage(row));
    list_.RefreshItem(row);
  }

 private:
  CThumbsListCtrl& list_;
};

CThumbsListCtrl::CThumbsListCtrl(wxWindow* parent, wxWindowID id, Decoder decoder)
    : wxListView(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_ICON | kCommonStyle),
      thumbImages_(kThumbWidth, kThumbHeight, false, 1),
      largeImages_(32, 32, false, 1),
      smallImages_(16, 16, false, 1),
      worker_(
          [decode = decoder ? std::move(decoder) : Decoder(thumbs::DecodeThumbnailSource)](
              const thumbs::ThumbJob& job, const std::atomic<bool>* stop) {
            return thumbs::MakeThumbnail(job, decode, stop);
          },
          [this](std::unique_ptr<thumbs::ThumbnailResult> result) {
            // The event owns the result: it is freed also when stale or never handled.
            if (alive_.load()) {
              PostWorkerEvent(this, window_ids::WM_THUMBNAIL_READY, 0,
                              std::shared_ptr<thumbs::ThumbnailResult>(std::move(result)));
            }
          }) {
  // Sets both slots; UseImages later puts the list for the current mode into its slot.
  SetImageList(&thumbImages_, wxIMAGE_LIST_NORMAL);
  SetImageList(&smallImages_, wxIMAGE_LIST_SMALL);
  // Image 0 of every list: what a row shows until it has a thumbnail.
  PlaceholderIndex();
  // Index 0 of the large and small lists is a generic file icon, matching the placeholder's index
  // in the thumbnail list.
  largeImages_.Add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_LIST, wxSize(32, 32)));
  smallImages_.Add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_LIST, wxSize(16, 16)));
  // The tile view needs a parent to sit beside the list; without one, every tile-view call below
  // is skipped.
  if (parent != nullptr) tileView_ = new MessageTileView(parent, *this);
  // Starts in report mode with thumbnails off, overriding the member defaults.
  SetViewMode(1, false);
  // The report starts with one column with an empty header.
  AppendColumn(wxString());
  Bind(wxEVT_THREAD, &CThumbsListCtrl::OnThumbnailReady, this, window_ids::WM_THUMBNAIL_READY);
  for (const auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED, wxEVT_LIST_ITEM_FOCUSED}) {
    Bind(type, &CThumbsListCtrl::OnRowStateChanged, this);
  }
}

CThumbsListCtrl::~CThumbsListCtrl() {
  // Joins the worker first, so no more results are posted to this list.
  StopWorker();
  // The view reads this list's rows: it goes first.
  if (tileView_) tileView_->Destroy();
}

void CThumbsListCtrl::StopWorker() {
  // Results that finish during the join see alive_ false and are freed in the worker's callback.
  alive_.store(false);
  worker_.StopWorker();
  alive_.store(true);
}

void CThumbsListCtrl::ApplyStyle() {
  const long current = GetWindowStyleFlag();
  // Clears only the view type and virtual bits, keeping the rules and border.
  long style = current & ~(wxLC_MASK_TYPE | wxLC_VIRTUAL);
  // A row source is always a virtual report, whatever viewMode_ is.
  style |= rowText_ ? (wxLC_REPORT | wxLC_VIRTUAL) : ViewStyle(viewMode_);
  // The style is set only when it changes.
  if (style != current) SetWindowStyleFlag(style);
}

void CThumbsListCtrl::LeaveRowSource() {
  if (!rowText_) return;
  // The virtual count goes to 0 before the style drops the virtual flag.
  SetItemCount(0);
  rowText_ = nullptr;
  ApplyStyle();
  // Only now: an empty on-demand list keeps its cached row through DeleteAllItems, and file
  // rows would be added after it.
  DeleteAllItems();
  // Back on file rows, the list replaces a showing tile view.
  ShowTilesOrList();
}

void CThumbsListCtrl::ShowTilesOrList() {
  if (!tileView_) return;
  const wxWindow* focus = wxWindow::FindFocus();
  // Focus is captured before any Show or Hide, because hiding the focused window moves the focus.
  const bool listFocused = focus != nullptr && (focus == this || IsDescendant(const_cast<wxWindow*>(focus)));
  const bool tilesFocused = focus != nullptr && focus == tileView_.get();
  if (rowText_ && viewMode_ != 1) {
    // Messages have no picture: each tile shows the message icon at the view's icon size.
    const int side = currentSet_ == ImageSet::kSmall ? 16 : currentSet_ == ImageSet::kLarge ? 32 : 48;
    tileView_->SetLook(TileLook(viewMode_), DrawMessageIcon(FromDIP(side)));
    // When already shown, only the look is updated.
    if (tileView_->IsShown()) return;
    tileView_->SetSize(GetRect());
    tileView_->MoveAfterInTabOrder(this);
    tileView_->Show();
    tileView_->SyncRows();
    tileView_->ShowFocusedRow();
    Hide();
    // This calls the class's own SetFocus, which now sends the focus to the tile view.
    if (listFocused) SetFocus();
  } else if (tileView_->IsShown()) {
    Show();
    tileView_->Hide();
    // Calls the base directly to focus the list itself.
    if (tilesFocused) wxListView::SetFocus();
    // Keeps the focused row in view once the list is shown again.
    if (GetFocusedItem() >= 0) EnsureVisible(GetFocusedItem());
  }
}

void CThumbsListCtrl::SetReadToEnd(std::function<void(std::function<void()>)> readToEnd) {
  if (tileView_) tileView_->SetReadToEnd(std::move(readToEnd));
}

void CThumbsListCtrl::SetFocus() {
  if (tileView_ && tileView_->IsShown()) {
    tileView_->SetFocus();
  } else {
    wxListView::SetFocus();
  }
}

void CThumbsListCtrl::Refresh(bool eraseBackground, const wxRect* rect) {
  wxListView::Refresh(eraseBackground, rect);
  // Keeps the tile view's rows in step with every repaint of the list.
  if (tileView_ && tileView_->IsShown()) tileView_->SyncRows();
}

void CThumbsListCtrl::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxListView::DoSetSize(x, y, width, height, sizeFlags);
  // The tile view follows every size change so it covers the list exactly.
  if (tileView_) tileView_->SetSize(GetRect());
}

void CThumbsListCtrl::OnRowStateChanged(wxListEvent& event) {
  // Skip lets the default handling and other handlers still run.
  event.Skip();
  if (tileView_) tileView_->RefreshRow(event.GetIndex());
}

void CThumbsListCtrl::AddFile(const std::wstring& path) {
  // Ends the row-source mode first, so the row goes into a non-virtual list with paths_ in step.
  LeaveRowSource();
  paths_.push_back(path);
  const long row = InsertItem(GetItemCount(), FileNameOfPath(path), 0);
  // Item data 0 means no thumbnail; RowImage treats any value outside 1 to count - 1 as image 0.
  SetItemPtrData(row, 0);
  SetFocus();
  // Always row 0, not the new row, so the first file stays selected and focused.
  SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CThumbsListCtrl::RemoveAllFiles() {
  // Makes pending results stale before the thumbnail images they could refer to are removed.
  worker_.NewGeneration();
  while (thumbImages_.GetImageCount() > 1) thumbImages_.Remove(thumbImages_.GetImageCount() - 1);
  paths_.clear();
  LeaveRowSource();
  // LeaveRowSource returns at once outside the row-source mode, so file rows are deleted here.
  DeleteAllItems();
  Refresh();
}

void CThumbsListCtrl::RemoveFile(long index) {
  // Virtual rows have no paths; an index outside paths_ is ignored, and erasing at the same index
  // keeps paths_ in step with the rows.
  if (rowText_ || index < 0 || index >= static_cast<long>(paths_.size())) return;
  paths_.erase(paths_.begin() + index);
  DeleteItem(index);
}

std::wstring CThumbsListCtrl::GetPath(long index) const {
  if (index < 0 || index >= static_cast<long>(paths_.size())) return {};
  return paths_[static_cast<std::size_t>(index)];
}

std::wstring CThumbsListCtrl::GetSelectedPath() const {
  for (long row = GetFirstSelected(); row != -1; row = GetNextSelected(row)) {
    // Skips a selected index at or past the item count.
    if (row < GetItemCount()) return GetPath(row);
  }
  return {};
}

std::wstring CThumbsListCtrl::GetSelectedName() const {
  const long row = GetFirstSelected();
  if (row == -1) return {};
  // Virtual rows store no text, so column 0 comes from the callback.
  return (rowText_ ? OnGetItemText(row, 0) : GetItemText(row, 0)).ToStdWstring();
}

void CThumbsListCtrl::SetViewMode(int mode, bool thumbnails) {
  viewMode_ = mode;
  thumbnailsOn_ = thumbnails;
  // Only mode 0 uses the large or thumbnail list; every other mode uses small icons, so the
  // thumbnails flag matters only in mode 0.
  if (mode != 0) {
    UseImages(ImageSet::kSmall);
  } else {
    UseImages(thumbnails ? ImageSet::kThumbs : ImageSet::kLarge);
  }
  ApplyStyle();
  if (!rowText_) {
    // Each file row's image is chosen again, because a thumbnail index means something only in
    // thumbImages_.
    for (long row = 0; row < GetItemCount(); ++row) SetItemImage(row, RowImage(row));
  }
  ShowTilesOrList();
  Refresh();
}

int CThumbsListCtrl::RowImage(long row) const {
  const auto data = static_cast<long>(GetItemData(row));
  // With 8 thumbnail images, data 5 shows image 5 while kThumbs is in use and 0 otherwise; data 0
  // and the waiting -2 always give 0.
  const bool thumbnail = data > 0 && data < thumbImages_.GetImageCount();
  return currentSet_ == ImageSet::kThumbs && thumbnail ? static_cast<int>(data) : 0;
}

void CThumbsListCtrl::ShowRows(long rowCount, RowText rowText) {
  if (!rowText_) {
    // Only when leaving file rows: the old thumbnails become stale and paths and rows are cleared;
    // a second ShowRows keeps the current state.
    worker_.NewGeneration();
    paths_.clear();
    DeleteAllItems();
  }
  // A null callback becomes one that returns empty text, so OnGetItemText always has one to call.
  rowText_ = rowText ? std::move(rowText) : RowText([](long, long) { return wxString(); });
  ApplyStyle();
  // The count is set after the style has become virtual.
  SetItemCount(rowCount);
  ShowTilesOrList();
  Refresh();
}

int CThumbsListCtrl::GetFileIconIndex(const std::wstring& path) {
  // "photo.JPG" gives extension "JPG" and key "foo.JPG"; with no dot the whole path is used; case
  // is kept, so "jpg" and "JPG" are cached apart.
  const std::size_t dot = path.rfind(L'.');
  const std::wstring extension = dot == std::wstring::npos ? path : path.substr(dot + 1);
  const std::wstring key = L"foo." + extension;
  // One cache per image set, because the same key has different indices in each list.
  std::map<std::wstring, int>& cache = iconCaches_[currentSet_];
  // A key made once is reused, also when its image is the list's first (index 0).
  if (const auto found = cache.find(key); found != cache.end()) return found->second;
  int index = 0;
  wxImageList& images = Images(currentSet_);
  if (currentSet_ != ImageSet::kThumbs) {
    index = images.Add(DesktopFileIcon(extension, currentSet_ == ImageSet::kSmall ? 16 : 32));
  } else {
    // In the thumbnail list, every extension maps to the placeholder.
    index = PlaceholderIndex();
  }
  cache[key] = index;
  return index;
}

int CThumbsListCtrl::PlaceholderIndex() {
  // Later calls return 0 without adding; the first call adds to the list, which the constructor
  // calls while it is still empty.
  if (placeholderAdded_) return 0;
  placeholderAdded_ = true;
  return thumbImages_.Add(ThumbnailPlaceholder());
}

void CThumbsListCtrl::QueueThumbnail(int item, const std::wstring& path) {
  // Only file rows can be marked; the job is queued in either mode.
  if (!rowText_ && item >= 0 && item < GetItemCount()) SetItemPtrData(item, static_cast<wxUIntPtr>(thumbs::kRowWaiting));
  worker_.QueueThumbnail(item, path);
}

void CThumbsListCtrl::OnThumbnailReady(wxThreadEvent& event) {
  const auto result = event.GetPayload<std::shared_ptr<thumbs::ThumbnailResult>>();
  if (result == nullptr) return;
  Rows rows(*this);
  // The worker's current generation goes along to be compared with the result's.
  thumbs::ApplyThumbnailResult(rows, *result, worker_.Generation(), thumbnailsOn_);
}

wxBitmap CThumbsListCtrl::MakeExifThumbnailBitmap(const std::wstring& path, wxSize& pictureSize) {
  // The wide path is converted to UTF-8 for std::filesystem::path.
  const thumbs::ExifThumbnailCell made = thumbs::MakeExifThumbnailCell(std::filesystem::path(platform::WideToUtf8(path)));
  pictureSize = wxSize(static_cast<int>(made.pictureSize.width), static_cast<int>(made.pictureSize.height));
  // pictureSize is set even when no cell is made.
  return made.cell ? BitmapFromKitImage(*made.cell) : wxBitmap();
}

wxString CThumbsListCtrl::OnGetItemText(long item, long column) const {
  // File rows are not virtual, so this gives empty text for them.
  return rowText_ ? rowText_(item, column) : wxString();
}

int CThumbsListCtrl::OnGetItemImage(long) const {
  // Row-source rows ask for image 0, when the list in use has one.
  return smallImages_.GetImageCount() > 0 && currentSet_ == ImageSet::kSmall ? 0 : -1;
}

wxImageList& CThumbsListCtrl::Images(ImageSet set) {
  switch (set) {
    case ImageSet::kLarge:
      return largeImages_;
    case ImageSet::kSmall:
      return smallImages_;
    case ImageSet::kThumbs:
      break;
  }
  // kThumbs, and any other value, fall through to the thumbnail list.
  return thumbImages_;
}

void CThumbsListCtrl::UseImages(ImageSet set) {
  currentSet_ = set;
  // The small set fills the small slot and the others the normal slot; the slot not set keeps its
  // earlier list.
  SetImageList(&Images(set), set == ImageSet::kSmall ? wxIMAGE_LIST_SMALL : wxIMAGE_LIST_NORMAL);
}
