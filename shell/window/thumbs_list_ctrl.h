// The main window's list (control 1125): file rows that keep the full path of every file
// added through it, in four views with their image lists and thumbnails made on a worker; or
// the rows of a row source (the message list) as a virtual report, shown in the other three
// views by a tile view that takes the list's place.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/weakref.h>

#include "picture/thumbs/job_worker.h"
#include "picture/thumbs/make_thumbnail.h"

class MessageTileView;
class wxThreadEvent;

class CThumbsListCtrl : public wxListView {
 public:
  // The text of a row's column, for rows that the window fills itself.
  using RowText = std::function<wxString(long row, long column)>;
  // Decodes a file for its thumbnail; the real decoders unless a test gives its own.
  using Decoder = thumbs::ThumbnailDecoder;

  CThumbsListCtrl(wxWindow* parent, wxWindowID id, Decoder decoder = {});
  ~CThumbsListCtrl() override;

  // Appends a row that shows the file's name; row 0 becomes selected and focused.
  void AddFile(const std::wstring& path);
  // Empties the list and makes every pending thumbnail stale.
  virtual void RemoveAllFiles();
  virtual void RemoveFile(long index);
  // The stored path of a file row; empty outside the stored paths.
  std::wstring GetPath(long index) const;
  std::wstring GetSelectedPath() const;
  std::wstring GetSelectedName() const;

  // mode 0 icon, 1 report, 2 small icon, 3 list; thumbnails only in mode 0. Rows of a row
  // source stay a report, which the tile view replaces in the modes other than 1; the mode
  // chooses the image list in use.
  void SetViewMode(int mode, bool thumbnails);
  int viewMode() const { return viewMode_; }
  bool thumbnailsOn() const { return thumbnailsOn_; }

  // Shows rowCount rows whose texts come from rowText instead of the file rows.
  void ShowRows(long rowCount, RowText rowText);
  // The view that shows the row source's rows in the icon, small-icon and list modes, in the
  // list's place; null once it is gone.
  MessageTileView* tileView() const { return tileView_.get(); }
  // What the tile view's End asks for: the rows not read yet, then whenRead.
  void SetReadToEnd(std::function<void(std::function<void()> whenRead)> readToEnd);
  // The focus goes to the tile view while it shows in the list's place.
  void SetFocus() override;
  // The tile view repaints with the list.
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

  // The image index for a file's extension key in the current image list.
  int GetFileIconIndex(const std::wstring& path);

  // Marks the row as waiting (-2) and queues its thumbnail job.
  void QueueThumbnail(int item, const std::wstring& path);
  // Ends the worker at once (a running converter is stopped); pending results are dropped.
  void StopWorker();
  bool ThumbnailWorkerRunning() const { return worker_.Running(); }
  int generation() const { return worker_.Generation(); }
  const wxImageList& thumbnailImages() const { return thumbImages_; }

  // The JPEG's EXIF thumbnail stretched into a 120 x 95 cell on white, and the picture's size
  // from its first frame header; an invalid bitmap when the file cannot be read or has no
  // usable thumbnail.
  static wxBitmap MakeExifThumbnailBitmap(const std::wstring& path, wxSize& pictureSize);

 protected:
  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemImage(long item) const override;
  // The tile view keeps the list's place.
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  enum class ImageSet { kThumbs, kLarge, kSmall };
  class Rows;
  wxImageList& Images(ImageSet set);
  void UseImages(ImageSet set);
  // The thumbnails' placeholder picture, appended once as image 0.
  int PlaceholderIndex();
  // The image a file row shows in the current view: its thumbnail, else image 0.
  int RowImage(long row) const;
  void ApplyStyle();
  void LeaveRowSource();
  // Shows the tile view instead of the list for a row source outside the report mode, else
  // the list; the keyboard focus goes along.
  void ShowTilesOrList();
  void OnRowStateChanged(wxListEvent& event);
  void OnThumbnailReady(wxThreadEvent& event);

  std::vector<std::wstring> paths_;
  RowText rowText_;
  wxImageList thumbImages_;
  wxImageList largeImages_;
  wxImageList smallImages_;
  std::map<ImageSet, std::map<std::wstring, int>> iconCaches_;
  ImageSet currentSet_ = ImageSet::kThumbs;
  bool placeholderAdded_ = false;
  int viewMode_ = 0;
  bool thumbnailsOn_ = true;
  // Cleared while the worker stops: results that find it clear are freed, never queued.
  std::atomic<bool> alive_{true};
  thumbs::ThumbnailWorker worker_;
  wxWeakRef<MessageTileView> tileView_;
};
