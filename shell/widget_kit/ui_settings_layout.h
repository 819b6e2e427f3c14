// The kit's settings page as geometry: sizes at the screen's DPI, the rows stacked from the
// top, the scrolling area above the button band, scrolling by line, page and wheel.
#pragma once

#include <vector>

#include "shell/widget_kit/ui_layouts.h"

namespace widget_kit {

// n * dpi / 96 (MulDiv); a dpi below 1 counts as 96.
int ScaleForDpi(int n, int dpi);

// The page's split into a scrolling area and the band below it, and the rows' width.
struct SettingsPageGeometry {
  int visibleHeight = 0;
  int leftMargin = 0;
  int contentWidth = 0;
};
SettingsPageGeometry MeasureSettingsPage(int clientWidth, int clientHeight, int controlHeight,
                                         int scrollBarWidth, int dpi);

// Stacks rows from the top and records where each goes (positions before scrolling).
class SettingsRowStack {
 public:
  SettingsRowStack(const SettingsPageGeometry& page, int lineHeight, int controlHeight, int dpi);

  int AddSeparator();  // the separator's y
  UiRect AddSectionTitle();
  // The label (empty without one) and the drop-down list of a combo row.
  struct ComboRow {
    UiRect label;
    UiRect list;
  };
  ComboRow AddComboRow(bool hasLabel, int labelTextWidth, int labelWidth);
  UiRect AddCheckBox(int wrappedTextHeight);
  // A check box with an edit field at the row's right end, editWidth wide (unscaled), inside
  // a rounded frame 3 pixels larger all round; the box ends 8 left of the frame.
  struct CheckBoxWithEdit {
    UiRect box;
    UiRect edit;
    UiRect frame;
  };
  CheckBoxWithEdit AddCheckBoxWithEdit(int wrappedTextHeight, int editWidth);
  // A radio button's row is a check box's.
  UiRect AddRadioButton(int wrappedTextHeight) { return AddCheckBox(wrappedTextHeight); }
  // A note, 21 further in than the rows, as high as its wrapped text.
  UiRect AddNote(int wrappedTextHeight);
  void AddSpacing(int amount);

  int CursorY() const { return cursorY_; }
  // The rows' total height, with the bottom margin.
  int ContentHeight() const;
  // The width a check box's or radio button's text wraps to.
  int CheckBoxTextWidth() const;
  // The width the text of a check box with an edit editWidth wide (unscaled) wraps to.
  int CheckBoxWithEditTextWidth(int editWidth) const;
  // The width a note wraps to.
  int NoteTextWidth() const;

 private:
  int Scaled(int n) const { return ScaleForDpi(n, dpi_); }
  int RowLeft() const;
  // The right end of a check box beside an edit: 8 left of the edit's frame, never left of
  // the row.
  int EditBoxRight(int editWidth) const;

  SettingsPageGeometry page_;
  int lineHeight_;
  int controlHeight_;
  int dpi_;
  int cursorY_;
  int indent_ = 0;
};

// Scroll state: the position stays within 0 .. max(0, content - page).
class SettingsScroll {
 public:
  SettingsScroll(int contentHeight, int pageHeight, int lineHeight);
  // The offset rows move by (old - new position); 0 when nothing changed.
  int ScrollTo(int position);
  int LineUp() { return ScrollTo(position_ - 2 * lineHeight_); }
  int LineDown() { return ScrollTo(position_ + 2 * lineHeight_); }
  int PageUp() { return ScrollTo(position_ - pageHeight_); }
  int PageDown() { return ScrollTo(position_ + pageHeight_); }
  // wheelLines from the desktop (0 or above 20 count as 3); delta in 120ths of a notch,
  // negative downward.
  int Wheel(int delta, int wheelLines);
  int Position() const { return position_; }
  bool BarShown() const { return contentHeight_ > pageHeight_; }
  int PageHeight() const { return pageHeight_; }

 private:
  int contentHeight_;
  int pageHeight_;
  int lineHeight_;
  int position_ = 0;
};

// The band's reset link and buttons.
struct SettingsButtonBand {
  UiRect resetLink;
  UiRect cancel;
  UiRect apply;
};
SettingsButtonBand LayoutSettingsButtons(int clientWidth, int clientHeight, int clientTop,
                                         int visibleHeight, int controlHeight, int dpi,
                                         int applyTextWidth, int cancelTextWidth,
                                         int linkTextWidth);

}  // namespace widget_kit
