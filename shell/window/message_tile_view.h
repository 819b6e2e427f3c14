// A view of a list's rows that draws its own cells, only those in sight: the icon, small-icon
// and list views of rows that the list itself lays out only as a report. The list stays the
// one place of the selection and the focus: the view reads them from it and writes them to it.
#pragma once

#include <functional>

#include <wx/bitmap.h>
#include <wx/listctrl.h>
#include <wx/vscroll.h>
#include <wx/window.h>

#include "shell/window/tile_grid.h"

// A plain window with the scroll helper, as the toolkit's list's own canvas is: a panel would
// leave the arrow keys to the toolkit's focus moves.
class MessageTileView : public wxWindow, public wxVarHVScrollHelper {
  WX_FORWARD_TO_VAR_SCROLL_HELPER()

 public:
  enum class Look { kIcons, kSmallIcons, kList };
  // Asks for the rows not read yet; whenRead runs once they are in the list.
  using ReadToEnd = std::function<void(std::function<void()> whenRead)>;

  MessageTileView(wxWindow* parent, wxListView& rows);

  // Every row shows image beside or above its text.
  void SetLook(Look look, const wxBitmap& image);
  Look look() const { return look_; }
  const wxBitmap& image() const { return image_; }
  const tile_grid::Arrangement& grid() const { return grid_; }
  void SetReadToEnd(ReadToEnd readToEnd) { readToEnd_ = std::move(readToEnd); }
  // Takes on the list's rows after they came or went, and repaints.
  void SyncRows();
  // Scrolls the list's focused row into view.
  void ShowFocusedRow();
  // Repaints a row whose state changed in the list; every row for -1.
  void RefreshRow(long row);

  // A row's tile in client coordinates; empty when the row is not in view.
  wxRect TileRect(long row) const;
  long RowAtPoint(const wxPoint& point) const;

 private:
  enum class Pick { kOnly, kRange, kFocusOnly, kToggle };

  wxCoord OnGetRowHeight(size_t row) const override;
  wxCoord OnGetColumnWidth(size_t column) const override;
  // The list scrolls to the last row in view, so that its paging reads on past it.
  void FollowInList();
  wxSize TileSize() const;
  tile_grid::Flow Flow() const;
  long FirstLine() const;
  long WholeLines() const;
  void Rearrange();

  void OnPaint(wxPaintEvent& event);
  void DrawTile(wxDC& dc, long row, const wxRect& tile);
  void OnKeyDown(wxKeyEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  // Moves the list's focus to row and changes its selection as chosen.
  void Choose(long row, Pick how);
  void SelectOnly(long row);
  void SelectRange(long from, long to);
  void SelectAll();
  bool PassToList(const wxKeyEvent& event);

  wxListView& rows_;
  Look look_ = Look::kIcons;
  wxBitmap image_;
  tile_grid::Arrangement grid_;
  long anchor_ = -1;
  ReadToEnd readToEnd_;
  long lastRowFollowed_ = -1;
};
