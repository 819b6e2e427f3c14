/*
 * Turns the settings page into pixel rectangles. Every size scales from 96 DPI.
 * MeasureSettingsPage splits the client area into a scrolling area for the rows and a band below
 * it. SettingsRowStack hands out row rectangles from the top down by moving one shared cursor.
 * SettingsScroll keeps a clamped scroll position and reports how far the rows must move, and
 * LayoutSettingsButtons places the band's link and buttons. Every Add call moves the cursor, so
 * rows must be added in the order they are shown, and ContentHeight is final only after the last
 * row.
 */
#include "shell/widget_kit/ui_settings_layout.h"

#include <algorithm>

namespace widget_kit {

// MulDiv multiplies in 64 bits and rounds, so 24 becomes 36 at 144 dpi and 30 at 120 dpi.
int ScaleForDpi(int n, int dpi) { return MulDiv(n, dpi > 0 ? dpi : 96, 96); }

SettingsPageGeometry MeasureSettingsPage(int clientWidth, int clientHeight, int controlHeight,
                                         int scrollBarWidth, int dpi) {
  const auto scaled = [dpi](int n) { return ScaleForDpi(n, dpi); };
  SettingsPageGeometry page;
  // Takes the two 12-pixel margins, a 4-pixel gap and the band's control height off the client
  // height; for example 400 - 24 - 4 - 23 = 349 at 96 dpi. Below 60 it falls back to leaving 60
  // for the band, or to the whole client when the client is 60 or less.
  page.visibleHeight = clientHeight - 2 * scaled(12) - scaled(4) - controlHeight;
  if (page.visibleHeight < scaled(60)) {
    page.visibleHeight = clientHeight > scaled(60) ? clientHeight - scaled(60) : clientHeight;
  }
  page.leftMargin = scaled(20);
  // Makes room for the scroll bar only while that leaves at least 120. For example, a client 150
  // wide at 96 dpi gives 150 - 40 - 17 = 93, so 110 is used instead. The result is never below 40.
  page.contentWidth = clientWidth - 2 * page.leftMargin - scrollBarWidth;
  if (page.contentWidth < scaled(120)) page.contentWidth = clientWidth - 2 * page.leftMargin;
  if (page.contentWidth < scaled(40)) page.contentWidth = scaled(40);
  return page;
}

SettingsRowStack::SettingsRowStack(const SettingsPageGeometry& page, int lineHeight,
                                   int controlHeight, int dpi)
    : page_(page),
      lineHeight_(lineHeight),
      controlHeight_(controlHeight),
      dpi_(dpi),
      cursorY_(ScaleForDpi(18, dpi)) {}

int SettingsRowStack::RowLeft() const { return page_.leftMargin + Scaled(indent_); }

int SettingsRowStack::AddSeparator() {
  // Half a line above the returned y and half a line plus one below, so the one-pixel line gets
  // its own row.
  cursorY_ += lineHeight_ / 2;
  const int y = cursorY_;
  cursorY_ += lineHeight_ / 2 + 1;
  return y;
}

UiRect SettingsRowStack::AddSectionTitle() {
  // Adds an extra line of space before each title except the first, and resets the indent for the
  // section.
  if (cursorY_ > Scaled(18)) cursorY_ += lineHeight_;
  indent_ = 0;
  const UiRect title{RowLeft(), cursorY_, RowLeft() + page_.contentWidth, cursorY_ + lineHeight_};
  cursorY_ += lineHeight_ + lineHeight_ / 2;
  return title;
}

SettingsRowStack::ComboRow SettingsRowStack::AddComboRow(bool hasLabel, int labelTextWidth,
                                                         int labelWidth) {
  ComboRow row;
  const int left = RowLeft();
  const int right = page_.leftMargin + page_.contentWidth;
  int listLeft = left;
  if (hasLabel) {
    // The label is its text plus 8, at least labelWidth, and at most half the row. For example,
    // text 50 with labelWidth 100 in a 400-wide row gives 100, and the list then starts 108 from
    // the row's left.
    const int width = std::min(std::max(labelTextWidth + Scaled(8), Scaled(labelWidth)),
                               (right - left) / 2);
    row.label = {left, cursorY_, left + width, cursorY_ + controlHeight_};
    listLeft = row.label.right + Scaled(8);
  }
  row.list = {listLeft, cursorY_, right, cursorY_ + controlHeight_};
  cursorY_ += controlHeight_ + lineHeight_ / 2;
  return row;
}

int SettingsRowStack::CheckBoxTextWidth() const {
  return page_.leftMargin + page_.contentWidth - RowLeft() - Scaled(24);
}

UiRect SettingsRowStack::AddCheckBox(int wrappedTextHeight) {
  // At least one control high, or the wrapped text plus 6 when that is taller; a quarter line
  // follows.
  const int height = std::max(wrappedTextHeight + Scaled(6), controlHeight_);
  const UiRect box{RowLeft(), cursorY_, page_.leftMargin + page_.contentWidth, cursorY_ + height};
  cursorY_ += height + lineHeight_ / 4;
  return box;
}

int SettingsRowStack::EditBoxRight(int editWidth) const {
  // Clamped so that a very wide edit never puts the box's right end before its left.
  return std::max(RowLeft(), page_.leftMargin + page_.contentWidth - Scaled(editWidth) - Scaled(8));
}

int SettingsRowStack::CheckBoxWithEditTextWidth(int editWidth) const {
  // 24 is left for the check mark, the same allowance WrapRowLabel makes.
  return std::max(0, EditBoxRight(editWidth) - RowLeft() - Scaled(24));
}

SettingsRowStack::CheckBoxWithEdit SettingsRowStack::AddCheckBoxWithEdit(int wrappedTextHeight,
                                                                         int editWidth) {
  const int height = std::max(wrappedTextHeight + Scaled(6), controlHeight_);
  const int right = page_.leftMargin + page_.contentWidth;
  const int inset = Scaled(3);
  CheckBoxWithEdit row;
  // With right 460 and editWidth 60 at 96 dpi, the frame spans 400..460, the edit 403..457 and the
  // box ends at 392.
  row.frame = {right - Scaled(editWidth), cursorY_, right, cursorY_ + height};
  row.edit = {row.frame.left + inset, row.frame.top + inset, row.frame.right - inset,
              row.frame.bottom - inset};
  row.box = {RowLeft(), cursorY_, EditBoxRight(editWidth), cursorY_ + height};
  cursorY_ += height + lineHeight_ / 4;
  return row;
}

int SettingsRowStack::NoteTextWidth() const {
  return page_.leftMargin + page_.contentWidth - RowLeft() - Scaled(21);
}

UiRect SettingsRowStack::AddNote(int wrappedTextHeight) {
  const UiRect note{RowLeft() + Scaled(21), cursorY_, page_.leftMargin + page_.contentWidth,
                    cursorY_ + wrappedTextHeight};
  cursorY_ += wrappedTextHeight + lineHeight_ / 4;
  return note;
}

void SettingsRowStack::AddSpacing(int amount) { cursorY_ += Scaled(amount); }

// Adds the same 18-pixel margin at the bottom as at the top.
int SettingsRowStack::ContentHeight() const { return cursorY_ + Scaled(18); }

SettingsScroll::SettingsScroll(int contentHeight, int pageHeight, int lineHeight)
    : contentHeight_(contentHeight), pageHeight_(std::max(1, pageHeight)), lineHeight_(lineHeight) {}

int SettingsScroll::ScrollTo(int position) {
  // The position is clamped to 0 .. content - page. For example, with content 1000 and page 300, a
  // request for 800 lands on 700, and starting from 0 the method returns -700.
  const int clamped = std::clamp(position, 0, std::max(0, contentHeight_ - pageHeight_));
  const int moved = position_ - clamped;
  position_ = clamped;
  return moved;
}

int SettingsScroll::Wheel(int delta, int wheelLines) {
  // The integer division drops partial notches, so a delta under 120 does not scroll. A delta of
  // -240 with 3 lines of 20 pixels moves the position 120 down.
  if (wheelLines <= 0 || wheelLines > 20) wheelLines = 3;
  const int notches = delta / 120;
  return ScrollTo(position_ - notches * wheelLines * lineHeight_);
}

SettingsButtonBand LayoutSettingsButtons(int clientWidth, int clientHeight, int clientTop,
                                         int visibleHeight, int controlHeight, int dpi,
                                         int applyTextWidth, int cancelTextWidth,
                                         int linkTextWidth) {
  const auto scaled = [dpi](int n) { return ScaleForDpi(n, dpi); };
  const int height = controlHeight + scaled(4);
  // Centres the band in the space below the scrolling area, but never above it.
  const int top = std::max(
      visibleHeight,
      visibleHeight + (clientHeight - visibleHeight - clientTop - controlHeight - scaled(4)) / 2);
  SettingsButtonBand band;
  // Apply is at least 72 plus 16 of padding and sits 20 from the right. Cancel is 10 to its left.
  // The link starts 20 from the left, is at least 40 wide, and is cut to end 10 before Cancel,
  // though the floor of 16 takes precedence over that limit.
  const int applyWidth = std::max(applyTextWidth, scaled(72)) + scaled(16);
  band.apply = {clientWidth - scaled(20) - applyWidth, top, clientWidth - scaled(20), top + height};
  const int cancelWidth = std::max(cancelTextWidth, scaled(64)) + scaled(4);
  const int cancelRight = band.apply.left - scaled(10);
  band.cancel = {cancelRight - cancelWidth, top, cancelRight, top + height};
  const int linkLeft = scaled(20);
  int linkWidth = std::max(linkTextWidth + scaled(4), scaled(40));
  linkWidth = std::min(linkWidth, band.cancel.left - scaled(10) - linkLeft);
  linkWidth = std::max(linkWidth, scaled(16));
  band.resetLink = {linkLeft, top, linkLeft + linkWidth, top + height};
  return band;
}

}  // namespace widget_kit
