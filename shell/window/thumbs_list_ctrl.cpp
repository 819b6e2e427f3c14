#include "shell/window/thumbs_list_ctrl.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>

namespace {

constexpr int kThumbWidth = 120;
constexpr int kThumbHeight = 95;

// The row text of a path: the part after its last separator.
std::wstring FileNameOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

wxBitmap ThumbnailPlaceholder() {
  wxBitmap bitmap(kThumbWidth, kThumbHeight, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxLIGHT_GREY_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, kThumbWidth, kThumbHeight);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

CThumbsListCtrl::CThumbsListCtrl(wxWindow* parent, wxWindowID id)
    : wxListView(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN),
      thumbImages_(kThumbWidth, kThumbHeight, false, 1),
      largeImages_(32, 32, false, 1),
      smallImages_(16, 16, false, 1) {
  SetImageList(&smallImages_, wxIMAGE_LIST_SMALL);
  AppendColumn(wxString());
}

CThumbsListCtrl::~CThumbsListCtrl() { generation_.fetch_add(1); }

void CThumbsListCtrl::AddFile(const std::wstring& path) {
  rowText_ = nullptr;
  paths_.push_back(path);
  SetItemCount(static_cast<long>(paths_.size()));
  SetFocus();
  SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  Refresh();
}

void CThumbsListCtrl::RemoveAllFiles() {
  generation_.fetch_add(1);
  while (thumbImages_.GetImageCount() > 1) thumbImages_.Remove(thumbImages_.GetImageCount() - 1);
  paths_.clear();
  rowText_ = nullptr;
  DeleteAllItems();
  SetItemCount(0);
  Refresh();
}

void CThumbsListCtrl::RemoveFile(long index) {
  if (index < 0 || index >= static_cast<long>(paths_.size())) return;
  paths_.erase(paths_.begin() + index);
  SetItemCount(static_cast<long>(paths_.size()));
  Refresh();
}

std::wstring CThumbsListCtrl::GetPath(long index) const {
  if (index < 0 || index >= static_cast<long>(paths_.size())) return {};
  return paths_[static_cast<std::size_t>(index)];
}

std::wstring CThumbsListCtrl::GetSelectedPath() const {
  for (long row = GetFirstSelected(); row != -1; row = GetNextSelected(row)) {
    if (row < GetItemCount()) return GetPath(row);
  }
  return {};
}

std::wstring CThumbsListCtrl::GetSelectedName() const {
  const long row = GetFirstSelected();
  return row == -1 ? std::wstring() : OnGetItemText(row, 0).ToStdWstring();
}

void CThumbsListCtrl::SetViewMode(int mode, bool thumbnails) {
  viewMode_ = mode;
  thumbnailsOn_ = thumbnails;
  if (mode != 0) {
    UseImages(ImageSet::kSmall);
  } else {
    UseImages(thumbnails ? ImageSet::kThumbs : ImageSet::kLarge);
  }
  Refresh();
}

void CThumbsListCtrl::ShowRows(long rowCount, RowText rowText) {
  paths_.clear();
  rowText_ = std::move(rowText);
  SetItemCount(rowCount);
  Refresh();
}

int CThumbsListCtrl::GetFileIconIndex(const std::wstring& path) {
  const std::size_t dot = path.rfind(L'.');
  const std::wstring key = L"foo." + (dot == std::wstring::npos ? path : path.substr(dot + 1));
  std::map<std::wstring, int>& cache = iconCaches_[currentSet_];
  // A key made once is reused, also when its image is the list's first (index 0).
  if (const auto found = cache.find(key); found != cache.end()) return found->second;
  int index = 0;
  wxImageList& images = Images(currentSet_);
  if (currentSet_ != ImageSet::kThumbs) {
    const wxSize size = currentSet_ == ImageSet::kSmall ? wxSize(16, 16) : wxSize(32, 32);
    index = images.Add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_LIST, size));
  } else if (!placeholderAdded_) {
    placeholderAdded_ = true;
    index = images.Add(ThumbnailPlaceholder());
  }
  cache[key] = index;
  return index;
}

wxString CThumbsListCtrl::OnGetItemText(long item, long column) const {
  if (rowText_) return rowText_(item, column);
  if (column != 0 || item < 0 || item >= static_cast<long>(paths_.size())) return wxString();
  return FileNameOf(paths_[static_cast<std::size_t>(item)]);
}

int CThumbsListCtrl::OnGetItemImage(long) const {
  // No thumbnail is ever queued: every row asks for image 0, when the list in use has one.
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
  return thumbImages_;
}

void CThumbsListCtrl::UseImages(ImageSet set) {
  currentSet_ = set;
  SetImageList(&Images(set), set == ImageSet::kSmall ? wxIMAGE_LIST_SMALL : wxIMAGE_LIST_NORMAL);
}
