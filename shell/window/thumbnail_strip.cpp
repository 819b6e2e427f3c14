/*
 * Keeps a scrolling grid of picture cells, one child button per file, and decodes their pictures
 * on a loader thread only for the cells in view. Scroll and wheel events change offset_, and
 * LayoutButtons moves every button by it and then queues the waiting cells that have come into
 * view. Each decoded picture comes back to the window's thread as a thread event carrying the cell
 * id and the loader generation, and OnPictureReady matches it to a cell through cellsById_.
 * RemoveAllThumbnails starts a new generation, so pictures made for earlier cells are dropped.
 * Nothing is queued until StartLoaderThread sets loading_.
 */
#include "shell/window/thumbnail_strip.h"

#include "shell/window/thumbnail_button.h"
#include "shell/window/worker_events.h"

namespace {

const wxColour kPanelBackground(250, 250, 250);
constexpr int kPictureReady = wxID_HIGHEST + 1;

// Maps a scroll event type to a step kind; TOP and BOTTOM, which the constructor also binds, fall
// to kOther.
thumbs::ScrollStep StepOf(const wxEventType type) {
  if (type == wxEVT_SCROLLWIN_LINEUP) return thumbs::ScrollStep::kLineUp;
  if (type == wxEVT_SCROLLWIN_LINEDOWN) return thumbs::ScrollStep::kLineDown;
  if (type == wxEVT_SCROLLWIN_PAGEUP) return thumbs::ScrollStep::kPageUp;
  if (type == wxEVT_SCROLLWIN_PAGEDOWN) return thumbs::ScrollStep::kPageDown;
  if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE) return thumbs::ScrollStep::kThumb;
  return thumbs::ScrollStep::kOther;
}

}  // namespace

CThumbNailControl::CThumbNailControl(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE),
      loader_(
          [this](const thumbs::ThumbJob& job, const std::atomic<bool>* stop) {
            // Runs on the loader thread, which is why the cell size fields it reads are atomic;
            // stop is passed through so a decode can end while StopLoaderThread waits.
            return thumbs::MakeStripPicture(job, thumbs::EmptyCellBox(cellWidth_, cellHeight_), stop);
          },
          [this](std::unique_ptr<thumbs::StripPicture> picture) {
            // alive_ is false only while StopLoaderThread joins the worker, so a picture finished
            // during the join is freed here instead of being posted.
            if (alive_.load()) {
              // The picture becomes a shared_ptr so the event payload can be copied;
              // OnPictureReady receives it on the window's thread.
              PostWorkerEvent(this, kPictureReady, 0, std::shared_ptr<thumbs::StripPicture>(std::move(picture)));
            }
          }) {
  SetBackgroundColour(kPanelBackground);
  SetBar(wxHORIZONTAL, {});
  SetBar(wxVERTICAL, {});
  for (const wxEventTypeTag<wxScrollWinEvent>& type : {wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,
                                 wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                                 wxEVT_SCROLLWIN_THUMBRELEASE, wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM}) {
    Bind(type, &CThumbNailControl::OnScroll, this);
  }
  Bind(wxEVT_MOUSEWHEEL, &CThumbNailControl::OnMouseWheel, this);
  // Only thread events with the kPictureReady id reach OnPictureReady.
  Bind(wxEVT_THREAD, &CThumbNailControl::OnPictureReady, this, kPictureReady);
}

CThumbNailControl::~CThumbNailControl() {
  // The loader is joined before the cells are destroyed, so no further picture is posted for
  // buttons that are gone.
  StopLoaderThread();
  RemoveAllThumbnails();
}

// Existing cells were made at the old size, so they are all removed; the column count comes from
// the current client width.
int CThumbNailControl::SetCellSize(int cellWidth, int cellHeight) {
  RemoveAllThumbnails();
  cellWidth_ = cellWidth;
  cellHeight_ = cellHeight;
  columns_ = thumbs::StripColumnCount(GetClientSize().GetWidth(), cellWidth);
  return columns_;
}

// Past the cap, a path is only stored and counted, so cellCount_ can exceed buttons_.size() and no
// button exists for it.
void CThumbNailControl::AddThumbnail(const std::wstring& path, bool invalidate, bool layOut) {
  if (cellCount_ >= thumbs::kMaxStripCells) {
    pending_.push_back(path);
    ++cellCount_;
    return;
  }
  if (invalidate) Refresh(false);
  auto* button =
      new CThumbnailButton(this, path, thumbs::EmptyCellBox(cellWidth_, cellHeight_), wxSize(cellWidth_, cellHeight_));
  // A file that does not load as a picture gets no cell: its button is destroyed, and it is
  // neither counted nor given an id.
  if (!button->IsPicture()) {
    button->Destroy();
    return;
  }
  buttons_.push_back(button);
  // nextCellId_ only grows, even across RemoveAllThumbnails, so a removed cell's id is never
  // reused and a late picture for it finds no entry.
  cellsById_[nextCellId_++] = button;
  ++cellCount_;
  // A caller adding many files can pass false and lay out once at the end.
  if (layOut) {
    LayoutButtons();
    UpdateScrollBars();
  }
}

void CThumbNailControl::LayoutButtons() {
  // offset_ holds the negated scroll positions and shifts every cell; layout.rows later feeds the
  // vertical bar.
  const thumbs::StripLayout layout = thumbs::LayoutStrip(static_cast<int>(buttons_.size()), GetClientSize().GetWidth(),
                                                         cellWidth_, cellHeight_, offset_);
  rows_ = layout.rows;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->Move(layout.cells[i].x, layout.cells[i].y);
    buttons_[i]->Show();
  }
  // A new layout changes which cells are in view, so the waiting cells now visible are queued
  // here.
  RequestCellsInView();
}

void CThumbNailControl::SetBar(int orientation, const thumbs::ScrollBarSetting& bar) {
  (orientation == wxHORIZONTAL ? horizontal_ : vertical_) = bar;
  if (bar.shown) {
    SetScrollbar(orientation, 0, bar.page, bar.range + 1);
  } else {
    SetScrollbar(orientation, 0, 0, 0);
  }
}

void CThumbNailControl::UpdateScrollBars() {
  const wxSize client = GetClientSize();
  columns_ = thumbs::StripColumnCount(client.GetWidth(), cellWidth_);
  SetBar(wxHORIZONTAL,
         thumbs::HorizontalScrollBar(client.GetWidth(), columns_, cellWidth_, static_cast<int>(buttons_.size())));
  // Kept for RequestCellsInView, which falls back to the client height while this is still 0.
  visibleHeight_ = client.GetHeight();
  SetBar(wxVERTICAL, thumbs::VerticalScrollBar(client.GetHeight(), rows_, cellHeight_));
}

void CThumbNailControl::OnScroll(wxScrollWinEvent& event) {
  const int orientation = event.GetOrientation();
  // The page and range come from the stored copy that SetBar keeps, not from the window's bar.
  const thumbs::ScrollBarSetting& bar = orientation == wxHORIZONTAL ? horizontal_ : vertical_;
  const int position =
      thumbs::NextScrollPosition(StepOf(event.GetEventType()), GetScrollPos(orientation), event.GetPosition(), bar);
  SetScrollPos(orientation, position);
  // The bars move the cells.
  (orientation == wxHORIZONTAL ? offset_.x : offset_.y) = -position;
  LayoutButtons();
  // Repaints at once when a thumb drag ends.
  if (event.GetEventType() == wxEVT_SCROLLWIN_THUMBRELEASE) Update();
}

void CThumbNailControl::OnMouseWheel(wxMouseEvent& event) {
  // The wheel scrolls only vertically, bounded by the vertical_ setting.
  const int position = thumbs::WheelScrollPosition(GetScrollPos(wxVERTICAL), event.GetWheelRotation(), vertical_);
  SetScrollPos(wxVERTICAL, position);
  offset_.y = -position;
  LayoutButtons();
}

void CThumbNailControl::FitToParent(int parentWidth, int parentHeight) {
  const thumbs::StripRect rect = thumbs::FitStripToParent(parentWidth, parentHeight);
  // The rect comes from FitStripToParent; layout and bars are then recomputed for the new client
  // size.
  SetSize(rect.x, rect.y, rect.width, rect.height);
  Refresh();
  LayoutButtons();
  UpdateScrollBars();
}

void CThumbNailControl::DeleteButtons(bool selectedOnly) {
  // Walks from the end: erase returns the element after the removed one, and as a reverse_iterator
  // that refers to the next element to visit.
  for (auto it = buttons_.rbegin(); it != buttons_.rend();) {
    CThumbnailButton* button = *it;
    if (selectedOnly && !button->IsSelected()) {
      ++it;
      continue;
    }
    // Drops every id that maps to this button, so a late picture cannot reach a destroyed cell.
    std::erase_if(cellsById_, [button](const auto& entry) { return entry.second == button; });
    button->Destroy();
    it = decltype(it)(buttons_.erase(std::next(it).base()));
  }
}

void CThumbNailControl::RemoveAllThumbnails() {
  // Pictures already queued or being decoded carry the old generation and are dropped in
  // OnPictureReady.
  loader_.NewGeneration();
  DeleteButtons(false);
  cellsById_.clear();
  pending_.clear();
  cellCount_ = 0;
}

void CThumbNailControl::RemoveSelected() {
  DeleteButtons(true);
  // Recounted as the remaining cells plus the pending paths, because only buttons were removed.
  cellCount_ = static_cast<int>(buttons_.size() + pending_.size());
  LayoutButtons();
  UpdateScrollBars();
}

void CThumbNailControl::StartLoaderThread() {
  loading_ = true;
  RequestCellsInView();
}

void CThumbNailControl::StopLoaderThread() {
  loading_ = false;
  alive_.store(false);
  loader_.StopWorker();
  alive_.store(true);
  // Cells asked for but not made are asked for again on the next start.
  for (CThumbnailButton* button : buttons_) {
    if (button->loadState() == CThumbnailButton::LoadState::kRequested) button->MarkRequestedAgain();
  }
}

void CThumbNailControl::RequestCellsInView() {
  // Nothing is queued before StartLoaderThread or after StopLoaderThread.
  if (!loading_) return;
  const int visible = visibleHeight_ > 0 ? visibleHeight_ : GetClientSize().GetHeight();
  // The map is ordered by id, which is the order cells were added, so earlier visible cells are
  // queued first.
  for (const auto& [id, button] : cellsById_) {
    if (button->loadState() != CThumbnailButton::LoadState::kWaiting) continue;
    const wxRect rect = button->GetRect();
    // Button rects already include offset_, so they only need to be checked against the visible
    // height.
    if (!thumbs::CellInView(rect.GetTop(), rect.GetBottom(), visible)) continue;
    button->MarkRequested();
    loader_.QueueThumbnail(id, button->GetPath());
  }
}

void CThumbNailControl::OnPictureReady(wxThreadEvent& event) {
  const auto picture = event.GetPayload<std::shared_ptr<thumbs::StripPicture>>();
  // A picture made before the last RemoveAllThumbnails has an older generation and is ignored.
  if (picture == nullptr || picture->generation != loader_.Generation()) return;
  const auto cell = cellsById_.find(picture->item);
  // A cell removed by RemoveSelected has no id entry left, so its picture is ignored even when its
  // generation is current.
  if (cell != cellsById_.end()) cell->second->TakePicture(*picture);
}
