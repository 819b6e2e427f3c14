// The thumbnail strip: a scrolling panel of picture cells, at most 1000 of them, whose
// pictures a joinable loader thread decodes for the cells in view and hands to the window's
// thread, which alone owns the cells.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/window.h>

#include "picture/thumbs/job_worker.h"
#include "picture/thumbs/strip_layout.h"
#include "picture/thumbs/strip_picture.h"

class CThumbnailButton;
class wxThreadEvent;

class CThumbNailControl : public wxWindow {
 public:
  CThumbNailControl(wxWindow* parent, wxWindowID id);
  ~CThumbNailControl() override;

  // Deletes every cell, stores the cell size and returns the column count.
  int SetCellSize(int cellWidth, int cellHeight);
  // Adds a cell for a picture file; past 1000 cells the path waits in the pending list.
  void AddThumbnail(const std::wstring& path, bool invalidate, bool layOut);
  void LayoutButtons();
  void UpdateScrollBars();
  void RemoveAllThumbnails();
  void RemoveSelected();
  void FitToParent(int parentWidth, int parentHeight);
  // Starts decoding the cells in view; StopLoaderThread joins the loader (a decode in
  // progress is stopped first).
  void StartLoaderThread();
  void StopLoaderThread();

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cellCount() const { return cellCount_; }
  const std::vector<CThumbnailButton*>& buttons() const { return buttons_; }
  const std::vector<std::wstring>& pending() const { return pending_; }
  wxPoint offset() const { return wxPoint(offset_.x, offset_.y); }

 private:
  void OnScroll(wxScrollWinEvent& event);
  void OnMouseWheel(wxMouseEvent& event);
  void OnPictureReady(wxThreadEvent& event);
  void SetBar(int orientation, const thumbs::ScrollBarSetting& bar);
  // Queues the cells in view that have not been asked for yet.
  void RequestCellsInView();
  void DeleteButtons(bool selectedOnly);

  thumbs::StripPoint offset_;
  int columns_ = 0;
  int rows_ = 0;
  // Read by the loader thread too.
  std::atomic<int> cellWidth_{0};
  std::atomic<int> cellHeight_{0};
  int visibleHeight_ = 0;
  int cellCount_ = 0;
  std::vector<CThumbnailButton*> buttons_;
  std::vector<std::wstring> pending_;
  // Cells by the id their loader jobs carry.
  std::map<int, CThumbnailButton*> cellsById_;
  int nextCellId_ = 0;
  thumbs::ScrollBarSetting horizontal_, vertical_;
  bool loading_ = false;
  std::atomic<bool> alive_{true};
  thumbs::JobWorker<thumbs::StripPicture> loader_;
};
