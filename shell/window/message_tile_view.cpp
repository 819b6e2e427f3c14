/*
 * Draws icon, small-icon or list tiles for the rows of a wxListView, while the list keeps the
 * selection and the focus. Rearrange asks tile_grid to lay the rows out in lines, which are rows
 * of tiles for the icon looks and columns for the list look, and makes each line one scroll unit.
 * Painting draws only the lines in view. Keys and clicks end in Choose, which writes the selection
 * and focus into the list and scrolls both views; keys without a move go to the list's owner as
 * list key events. After each paint, the list scrolls to the last row painted so that its paging
 * reads more rows.
 */
#include "shell/window/message_tile_view.h"

#include <algorithm>
#include <optional>

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "shell/window/list_row_marks.h"

namespace {

using TileMove = tile_grid::Move;

}  // namespace

MessageTileView::MessageTileView(wxWindow* parent, wxListView& rows)
    : wxVarHVScrollHelper(this), rows_(rows) {
  // Made hidden: it shows only in the list's place.
  Hide();
  Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
         wxWANTS_CHARS | wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE | wxHSCROLL | wxVSCROLL);
  // The paint style lets OnPaint draw the whole background through the buffered DC, with no
  // separate erase.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // No scroll units exist until the first Rearrange sets them from the row count.
  SetRowColumnCount(0, 0);
  Bind(wxEVT_PAINT, &MessageTileView::OnPaint, this);
  Bind(wxEVT_KEY_DOWN, &MessageTileView::OnKeyDown, this);
  Bind(wxEVT_LEFT_DOWN, &MessageTileView::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &MessageTileView::OnLeftDown, this);
  Bind(wxEVT_MOUSEWHEEL, &MessageTileView::OnWheel, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    // The number of tiles per line depends on the client width (or height in the list look), so
    // every resize arranges the rows again.
    Rearrange();
  });
  for (const auto type : {wxEVT_SET_FOCUS, wxEVT_KILL_FOCUS}) {
    Bind(type, [this](wxFocusEvent& event) {
      event.Skip();
      // Focus changes repaint all tiles, because a selected tile is drawn differently with focus
      // and the focus rectangle is drawn only with focus.
      Refresh();
    });
  }
}

void MessageTileView::SetLook(Look look, const wxBitmap& image) {
  look_ = look;
  image_ = image;
  Rearrange();
  ShowFocusedRow();
}

tile_grid::Flow MessageTileView::Flow() const {
  return look_ == Look::kList ? tile_grid::Flow::kColumns : tile_grid::Flow::kLines;
}

wxSize MessageTileView::TileSize() const {
  const int text = GetCharHeight();
  const int imageWidth = image_.IsOk() ? image_.GetWidth() : 0;
  const int imageHeight = image_.IsOk() ? image_.GetHeight() : 0;
  switch (look_) {
    case Look::kIcons:
      // Example: a 32 by 32 image with a character height of 16 at 96 DPI gives a tile
      // max(32,96)+16 = 112 wide and 32+16+20 = 68 tall.
      return {std::max(imageWidth, FromDIP(96)) + FromDIP(16), imageHeight + text + FromDIP(20)};
    case Look::kSmallIcons:
      return {FromDIP(224), std::max(imageHeight, text) + FromDIP(8)};
    case Look::kList:
      break;
  }
  return {FromDIP(256), std::max(imageHeight, text) + FromDIP(6)};
}

wxCoord MessageTileView::OnGetRowHeight(size_t) const {
  // The list view's single row and the icon views' single column are a pixel across: they
  // never scroll.
  return Flow() == tile_grid::Flow::kLines ? TileSize().y : 1;
}

wxCoord MessageTileView::OnGetColumnWidth(size_t) const {
  return Flow() == tile_grid::Flow::kColumns ? TileSize().x : 1;
}

void MessageTileView::Rearrange() {
  const wxSize tile = TileSize();
  const wxSize client = GetClientSize();
  const bool lines = Flow() == tile_grid::Flow::kLines;
  const long count = rows_.GetItemCount();
  const tile_grid::Arrangement grid =
      tile_grid::Arrange(Flow(), count, lines ? tile.x : tile.y, lines ? client.x : client.y);
  // An anchor past the last row is dropped, so a shift range never reaches rows that are no longer
  // listed.
  if (anchor_ >= count) anchor_ = -1;
  const bool changed = grid.flow != grid_.flow || grid.perLine != grid_.perLine ||
                       grid.lines != grid_.lines || grid.rowCount != grid_.rowCount;
  grid_ = grid;
  if (changed) {
    const auto unitCount = static_cast<size_t>(grid_.lines);
    // In the line flow each line is a scroll row and there is a single column; in the column flow
    // it is the reverse.
    SetRowColumnCount(lines ? unitCount : 1, lines ? 1 : unitCount);
  }
  // The lines in view are counted again: the view may have been sized while hidden.
  wxVarVScrollHelper::UpdateScrollbar();
  wxVarHScrollHelper::UpdateScrollbar();
  Refresh();
}

void MessageTileView::SyncRows() {
  // A changed row count lets the next paint follow its last row in the list again, even if that
  // row number was followed before.
  if (rows_.GetItemCount() != grid_.rowCount) lastRowFollowed_ = -1;
  Rearrange();
}

long MessageTileView::FirstLine() const {
  return static_cast<long>(Flow() == tile_grid::Flow::kLines ? GetVisibleRowsBegin()
                                                             : GetVisibleColumnsBegin());
}

long MessageTileView::WholeLines() const {
  const wxSize tile = TileSize();
  const wxSize client = GetClientSize();
  const bool lines = Flow() == tile_grid::Flow::kLines;
  const int across = lines ? tile.y : tile.x;
  // Example: a client 300 high with tiles 68 high gives 4 whole lines; the result is never below
  // 1, so a tiny window still pages by one line.
  return across > 0 ? std::max(1, (lines ? client.y : client.x) / across) : 1;
}

void MessageTileView::ShowFocusedRow() {
  const long row = rows_.GetFocusedItem();
  // A focused row beyond the arranged rows (before SyncRows) is not scrolled to.
  if (row < 0 || row >= grid_.rowCount) return;
  const long first = tile_grid::FirstLineShowing(grid_, row, FirstLine(), WholeLines());
  if (first == FirstLine()) return;
  if (Flow() == tile_grid::Flow::kLines) {
    ScrollToRow(static_cast<size_t>(first));
  } else {
    ScrollToColumn(static_cast<size_t>(first));
  }
}

void MessageTileView::RefreshRow(long row) {
  if (!IsShown()) return;
  // A hidden view repaints nothing; a row out of view has an empty tile and is skipped too.
  const wxRect tile = row < 0 ? wxRect() : TileRect(row);
  if (row < 0) {
    Refresh();
  } else if (!tile.IsEmpty()) {
    RefreshRect(tile);
  }
}

wxRect MessageTileView::TileRect(long row) const {
  if (row < 0 || row >= grid_.rowCount) return {};
  const wxSize tile = TileSize();
  // Lines are counted from the first visible line, so all units are the same size and the
  // rectangle is in client coordinates.
  const long line = tile_grid::LineOf(grid_, row) - FirstLine();
  const long slot = tile_grid::SlotOf(grid_, row);
  const bool lines = Flow() == tile_grid::Flow::kLines;
  const wxRect rect(static_cast<int>(lines ? slot : line) * tile.x,
                    static_cast<int>(lines ? line : slot) * tile.y, tile.x, tile.y);
  // A tile wholly outside the client area comes back empty, which DrawTile and RefreshRow take as
  // nothing to draw.
  return rect.Intersects(wxRect(GetClientSize())) ? rect : wxRect();
}

long MessageTileView::RowAtPoint(const wxPoint& point) const {
  const wxSize tile = TileSize();
  if (tile.x <= 0 || tile.y <= 0 || point.x < 0 || point.y < 0) return -1;
  const bool lines = Flow() == tile_grid::Flow::kLines;
  const long line = FirstLine() + (lines ? point.y / tile.y : point.x / tile.x);
  const long slot = lines ? point.x / tile.x : point.y / tile.y;
  // A click in the strip past the last slot of a line hits no row.
  if (slot >= grid_.perLine) return -1;
  const long row = line * grid_.perLine + slot;
  return row < grid_.rowCount ? row : -1;
}

void MessageTileView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX)));
  dc.Clear();
  dc.SetFont(GetFont());
  const bool lines = Flow() == tile_grid::Flow::kLines;
  const long shown = static_cast<long>(lines ? GetVisibleRowsEnd() - GetVisibleRowsBegin()
                                             : GetVisibleColumnsEnd() - GetVisibleColumnsBegin());
  // The visible range counts partly shown lines too, so a tile cut off at the edge is still drawn.
  const tile_grid::RowRange range = tile_grid::RowsInLines(grid_, FirstLine(), shown);
  for (long row = range.first; row < range.end; ++row) DrawTile(dc, row, TileRect(row));
  // The follow is only requested when the last painted row changes, and CallAfter moves the list's
  // scrolling out of the paint handler.
  if (range.end > range.first && range.end - 1 != lastRowFollowed_) {
    lastRowFollowed_ = range.end - 1;
    CallAfter(&MessageTileView::FollowInList);
  }
}

void MessageTileView::FollowInList() {
  // The list may have lost rows between the paint and this deferred call.
  if (lastRowFollowed_ >= 0 && lastRowFollowed_ < rows_.GetItemCount()) {
    rows_.EnsureVisible(lastRowFollowed_);
  }
}

void MessageTileView::DrawTile(wxDC& dc, long row, const wxRect& tile) {
  if (tile.IsEmpty()) return;
  const bool selected = rows_.IsSelected(row);
  const bool focused = HasFocus();
  // Deflating by 2 DIP leaves a gap between neighbouring tiles' selection rectangles.
  const wxRect cell = wxRect(tile).Deflate(FromDIP(2));
  if (selected) {
    wxRendererNative::Get().DrawItemSelectionRect(
        this, dc, cell, focused ? wxCONTROL_SELECTED | wxCONTROL_FOCUSED : wxCONTROL_SELECTED);
  }
  const int gap = FromDIP(4);
  const wxSize image = image_.IsOk() ? image_.GetSize() : wxSize();
  wxRect text;
  if (look_ == Look::kIcons) {
    // The icon look centres the image at the top with the text below it; the other looks put the
    // image at the left, centred vertically, with the text to its right.
    if (image_.IsOk()) dc.DrawBitmap(image_, cell.x + (cell.width - image.x) / 2, cell.y + gap, true);
    text = wxRect(cell.x + gap, cell.y + 2 * gap + image.y, cell.width - 2 * gap, dc.GetCharHeight());
  } else {
    if (image_.IsOk()) dc.DrawBitmap(image_, cell.x + gap, cell.y + (cell.height - image.y) / 2, true);
    const int left = cell.x + 2 * gap + image.x;
    text = wxRect(left, cell.y, cell.GetRight() - gap - left, cell.height);
  }
  dc.SetTextForeground(wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                            : wxSYS_COLOUR_LISTBOXTEXT));
  // The label is the list's first column, cut with an ellipsis to fit; a negative text width is
  // clamped to 0.
  const wxString label = wxControl::Ellipsize(rows_.GetItemText(row, 0), dc, wxELLIPSIZE_END,
                                              std::max(0, text.width));
  const int align = look_ == Look::kIcons ? wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP
                                          : wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL;
  dc.DrawLabel(label, text, align);
  if (focused && row == rows_.GetFocusedItem()) wxRendererNative::Get().DrawFocusRect(this, dc, cell);
}

void MessageTileView::OnKeyDown(wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  // Menu keys and the window's other keys go on.
  if (event.AltDown() || event.MetaDown()) {
    event.Skip();
    return;
  }
  // The window asks for all keys, Tab among them, so it moves the focus itself; Ctrl+Tab is left
  // to the code below.
  if (code == WXK_TAB && !event.ControlDown()) {
    Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
    return;
  }
  if (event.ControlDown() && !event.ShiftDown() && (code == 'A' || code == 'a')) {
    SelectAll();
    return;
  }
  if (event.ControlDown() && code == WXK_SPACE) {
    // Ctrl+Space toggles the focused row without moving the focus.
    if (rows_.GetFocusedItem() >= 0) Choose(rows_.GetFocusedItem(), Pick::kToggle);
    return;
  }
  static constexpr std::pair<int, TileMove> kMoves[] = {
      {WXK_LEFT, TileMove::kLeft},         {WXK_NUMPAD_LEFT, TileMove::kLeft},
      {WXK_RIGHT, TileMove::kRight},       {WXK_NUMPAD_RIGHT, TileMove::kRight},
      {WXK_UP, TileMove::kUp},             {WXK_NUMPAD_UP, TileMove::kUp},
      {WXK_DOWN, TileMove::kDown},         {WXK_NUMPAD_DOWN, TileMove::kDown},
      {WXK_PAGEUP, TileMove::kPageBack},   {WXK_NUMPAD_PAGEUP, TileMove::kPageBack},
      {WXK_PAGEDOWN, TileMove::kPageForward}, {WXK_NUMPAD_PAGEDOWN, TileMove::kPageForward},
      {WXK_HOME, TileMove::kHome},         {WXK_NUMPAD_HOME, TileMove::kHome},
      {WXK_END, TileMove::kEnd},           {WXK_NUMPAD_END, TileMove::kEnd}};
  std::optional<TileMove> move;
  for (const auto& [moveCode, moveTo] : kMoves) {
    if (code == moveCode) move = moveTo;
  }
  if (!move) {
    // Keys without a move go to the list's owner; the event is skipped on only when no handler
    // took it.
    if (!PassToList(event)) event.Skip();
    return;
  }
  // Shift extends from the anchor, Ctrl moves only the focus, and a plain key selects the single
  // row.
  const Pick how = event.ShiftDown()     ? Pick::kRange
                     : event.ControlDown() ? Pick::kFocusOnly
                                           : Pick::kOnly;
  const long row = tile_grid::RowAfterMove(grid_, rows_.GetFocusedItem(), *move, WholeLines());
  // A negative row means there is nowhere to move, and nothing changes.
  if (row < 0) return;
  Choose(row, how);
  // Rows not read yet: the folder is read on to its end, where End then leads.
  if (*move == TileMove::kEnd && readToEnd_) {
    readToEnd_([this, how] {
      // This runs after the remaining rows are read in; it picks the new last row in the same way
      // as the key did.
      if (rows_.GetItemCount() > 0) Choose(rows_.GetItemCount() - 1, how);
    });
  }
}

bool MessageTileView::PassToList(const wxKeyEvent& event) {
  // As the list itself does: its owner answers the keys it knows (Delete) and leaves the rest.
  wxListEvent listEvent(wxEVT_LIST_KEY_DOWN, rows_.GetId());
  listEvent.SetEventObject(&rows_);
  listEvent.m_code = event.GetKeyCode();
  listEvent.m_itemIndex = rows_.GetFocusedItem();
  // ProcessEvent is true when a handler took the event without skipping it.
  return rows_.GetEventHandler()->ProcessEvent(listEvent);
}

void MessageTileView::OnLeftDown(wxMouseEvent& event) {
  SetFocus();
  const long row = RowAtPoint(event.GetPosition());
  if (row < 0) {
    // A click on empty space clears the selection, unless Ctrl or Shift is held.
    if (!event.ControlDown() && !event.ShiftDown()) SelectOnly(-1);
    return;
  }
  // Double clicks reach here too and pick in the same way.
  Choose(row, event.ShiftDown()     ? Pick::kRange
              : event.ControlDown() ? Pick::kToggle
                                    : Pick::kOnly);
}

void MessageTileView::OnWheel(wxMouseEvent& event) {
  // The list view scrolls sideways: the wheel moves its columns.
  if (Flow() != tile_grid::Flow::kColumns || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL ||
      event.GetWheelRotation() == 0) {
    event.Skip();
    return;
  }
  // Whatever the rotation's size, upward rotation scrolls back one column and downward rotation
  // scrolls forward one.
  ScrollColumns(event.GetWheelRotation() > 0 ? -1 : 1);
}

void MessageTileView::Choose(long row, Pick how) {
  switch (how) {
    case Pick::kOnly:
      SelectOnly(row);
      anchor_ = row;
      break;
    case Pick::kRange:
      // Without an anchor, the range is the row alone.
      SelectRange(anchor_ >= 0 ? anchor_ : row, row);
      break;
    case Pick::kToggle:
      rows_.Select(row, !rows_.IsSelected(row));
      anchor_ = row;
      break;
    case Pick::kFocusOnly:
      // Moving only the focus leaves the selection as it is.
      break;
  }
  rows_.Focus(row);
  // The list keeps its place too: for the details view and for reading the rows on.
  rows_.EnsureVisible(row);
  ShowFocusedRow();
  Refresh();
}

void MessageTileView::SelectOnly(long row) {
  UnmarkAllRows(rows_);
  // SelectOnly(-1) only clears the selection.
  if (row >= 0) rows_.Select(row);
  Refresh();
}

void MessageTileView::SelectRange(long from, long to) {
  const long low = std::min(from, to);
  const long high = std::max(from, to);
  UnmarkAllRows(rows_);
  // Example: anchor 7 and row 3 clear all marks and then select rows 3 to 7; Choose does the
  // repaint.
  for (long row = low; row <= high; ++row) rows_.Select(row);
}

void MessageTileView::SelectAll() {
  for (long row = 0; row < rows_.GetItemCount(); ++row) {
    // Rows that are already selected are left alone, so each Select call changes a row.
    if (!rows_.IsSelected(row)) rows_.Select(row);
  }
  Refresh();
}
