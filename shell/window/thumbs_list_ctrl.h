// The main window's list (control 1125): a virtual list view that keeps the full path of
// every file row added through it, or shows the rows of a row source (the message list).
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/imaglist.h>
#include <wx/listctrl.h>

class CThumbsListCtrl : public wxListView {
 public:
  // The text of a row's column, for rows that the window fills itself.
  using RowText = std::function<wxString(long row, long column)>;

  CThumbsListCtrl(wxWindow* parent, wxWindowID id);
  ~CThumbsListCtrl() override;

  // Appends a row that shows the file's name; row 0 becomes selected and focused.
  void AddFile(const std::wstring& path);
  // Empties the list and makes every pending thumbnail stale.
  virtual void RemoveAllFiles();
  virtual void RemoveFile(long index);
  // The stored path of a file row; empty past the end.
  std::wstring GetPath(long index) const;
  std::wstring GetSelectedPath() const;
  std::wstring GetSelectedName() const;

  // mode 0 icon, 1 report, 2 small icon, 3 list; thumbnails only in mode 0. A virtual list
  // draws every mode as its report view here; the mode chooses the image list in use.
  void SetViewMode(int mode, bool thumbnails);
  int viewMode() const { return viewMode_; }
  bool thumbnailsOn() const { return thumbnailsOn_; }

  // Shows rowCount rows whose texts come from rowText instead of the file rows.
  void ShowRows(long rowCount, RowText rowText);

  // The image index for a file's extension key in the current image list.
  int GetFileIconIndex(const std::wstring& path);

  int generation() const { return generation_.load(); }

 protected:
  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemImage(long item) const override;

 private:
  enum class ImageSet { kThumbs, kLarge, kSmall };
  wxImageList& Images(ImageSet set);
  void UseImages(ImageSet set);

  std::vector<std::wstring> paths_;
  RowText rowText_;
  wxImageList thumbImages_;
  wxImageList largeImages_;
  wxImageList smallImages_;
  std::map<ImageSet, std::map<std::wstring, int>> iconCaches_;
  ImageSet currentSet_ = ImageSet::kThumbs;
  bool placeholderAdded_ = false;
  int viewMode_ = 1;
  bool thumbnailsOn_ = true;
  std::atomic<int> generation_{1};
};
