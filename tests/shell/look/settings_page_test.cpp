/*
 * Tests the settings page's layout and apply logic as plain arithmetic. It covers DPI scaling,
 * page geometry from the client size, a row stack that places controls downward from a cursor, a
 * clamped scroll model, the button band, and the order in which choices are applied. Most numbers
 * trace from a 480 by 572 client at 96 dpi, which gives a 20-pixel margin and 423-pixel rows
 * ending at x 443. RecordingTarget logs the calls ApplySettings makes, so their order can be
 * checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/widget_kit/ui_settings_choices.h"
#include "shell/widget_kit/ui_settings_layout.h"

namespace widget_kit {
namespace {

// Scales by dpi/96, rounded to the nearest: 7 * 120 / 96 = 8.75 gives 9. A dpi of zero or below
// leaves the value unscaled.
TEST(ScaleForDpi, MultipliesByDpiOver96) {
  EXPECT_EQ(ScaleForDpi(20, 96), 20);
  EXPECT_EQ(ScaleForDpi(20, 144), 30);
  EXPECT_EQ(ScaleForDpi(7, 120), 9);  // 8.75 rounded
  EXPECT_EQ(ScaleForDpi(20, 0), 20);
  EXPECT_EQ(ScaleForDpi(20, -5), 20);
}

TEST(MeasureSettingsPage, VisibleAreaAndRowWidth) {
  const SettingsPageGeometry normal = MeasureSettingsPage(480, 572, 25, 17, 96);
  // 572 less 24, 4 and 25 leaves 519 pixels of visible height. The row width is 480 less two
  // 20-pixel margins and the 17-pixel bar, so 423.
  EXPECT_EQ(normal.visibleHeight, 572 - 24 - 4 - 25);
  EXPECT_EQ(normal.leftMargin, 20);
  EXPECT_EQ(normal.contentWidth, 480 - 40 - 17);
  // A short client keeps 60 pixels for the band, or everything when it is not taller.
  EXPECT_EQ(MeasureSettingsPage(480, 100, 25, 17, 96).visibleHeight, 40);
  EXPECT_EQ(MeasureSettingsPage(480, 50, 25, 17, 96).visibleHeight, 50);
  // Narrow clients drop the scroll bar's room, then keep 40 pixels.
  EXPECT_EQ(MeasureSettingsPage(170, 400, 25, 17, 96).contentWidth, 130);
  EXPECT_EQ(MeasureSettingsPage(60, 400, 25, 17, 96).contentWidth, 40);
}

TEST(SettingsRowStack, RowsStackFromTheTop) {
  const SettingsPageGeometry page = MeasureSettingsPage(480, 572, 25, 17, 96);
  SettingsRowStack rows(page, 17, 25, 96);
  // The separator sits at 18 + 8 = 26 and moves the cursor to 35.
  EXPECT_EQ(rows.AddSeparator(), 18 + 8);
  EXPECT_EQ(rows.CursorY(), 18 + 8 + 9);
  // The cursor is past 18: the title gets a line's gap first.
  const UiRect title = rows.AddSectionTitle();
  // The title is placed one 17-pixel line below the cursor, at 52, and is one line high. The
  // cursor then moves to 52 + 17 + 8 = 77.
  EXPECT_EQ(title, (UiRect{20, 35 + 17, 20 + 423, 35 + 17 + 17}));
  EXPECT_EQ(rows.CursorY(), 52 + 17 + 8);

  const auto combo = rows.AddComboRow(true, 60, 96);
  // The label is at least 96 wide. The list starts 8 pixels after it and runs to the row's right
  // edge.
  EXPECT_EQ(combo.label, (UiRect{20, 77, 20 + 96, 77 + 25}));  // at least the label width
  EXPECT_EQ(combo.list.left, 20 + 96 + 8);
  EXPECT_EQ(combo.list.right, 443);
  EXPECT_EQ(rows.CursorY(), 77 + 25 + 8);
  // A long label is held to half the row.
  SettingsRowStack other(page, 17, 25, 96);
  // A 400-pixel label is held to 423 / 2 = 211. A row without a label starts its list at the
  // margin.
  EXPECT_EQ(other.AddComboRow(true, 400, 96).label.Width(), 423 / 2);
  EXPECT_EQ(other.AddComboRow(false, 0, 96).list.left, 20);

  const int boxTop = rows.CursorY();
  const UiRect box = rows.AddCheckBox(40);
  // The box is the text height plus 6, so 40 gives 46. A 10-high text still gets the 25-pixel
  // control height.
  EXPECT_EQ(box, (UiRect{20, boxTop, 443, boxTop + 46}));
  EXPECT_EQ(rows.CursorY(), boxTop + 46 + 17 / 4);  // a quarter line below the box
  EXPECT_EQ(rows.AddCheckBox(10).Height(), 25);  // at least a control's height
  EXPECT_EQ(rows.CursorY(), boxTop + 46 + 4 + 25 + 4);
  // The box's own glyph takes 24 pixels of the row.
  EXPECT_EQ(rows.CheckBoxTextWidth(), 423 - 24);
  // Beside an 80-pixel edit the box ends 8 left of the edit's frame.
  EXPECT_EQ(rows.CheckBoxWithEditTextWidth(80), 423 - 80 - 8 - 24);
  EXPECT_EQ(rows.CheckBoxWithEditTextWidth(2000), 0);
  // The page is 18 pixels taller than the last row.
  EXPECT_EQ(rows.ContentHeight(), rows.CursorY() + 18);
}

TEST(SettingsRowStack, EditNoteAndRadioRowsAtEachScale) {
  // Every input is scaled, so the same layout rules hold at 192 dpi with doubled numbers.
  for (const int dpi : {96, 192}) {
    const auto scaled = [dpi](int n) { return ScaleForDpi(n, dpi); };
    const SettingsPageGeometry page = MeasureSettingsPage(scaled(480), scaled(572), scaled(25), 17, dpi);
    const int right = page.leftMargin + page.contentWidth;
    SettingsRowStack rows(page, scaled(17), scaled(25), dpi);
    const int top = rows.CursorY();
    const auto edit = rows.AddCheckBoxWithEdit(scaled(14), 80);
    // The edit frame is 80 scaled pixels wide at the row's right edge. The edit sits 3 scaled
    // pixels inside the frame on every side.
    EXPECT_EQ(edit.frame, (UiRect{right - scaled(80), top, right, top + scaled(25)})) << dpi;
    EXPECT_EQ(edit.edit, (UiRect{edit.frame.left + scaled(3), top + scaled(3),
                                 right - scaled(3), top + scaled(25) - scaled(3)})) << dpi;
    EXPECT_EQ(edit.box.left, page.leftMargin) << dpi;
    EXPECT_EQ(edit.box.right, edit.frame.left - scaled(8)) << dpi;
    EXPECT_EQ(rows.CursorY(), top + scaled(25) + scaled(17) / 4) << dpi;
    // An edit wider than the row leaves the box no width, never a negative one.
    EXPECT_EQ(rows.AddCheckBoxWithEdit(0, 2000).box.Width(), 0) << dpi;

    const int noteTop = rows.CursorY();
    const UiRect note = rows.AddNote(scaled(30));
    // A note is indented 21 scaled pixels and keeps its own given height.
    EXPECT_EQ(note, (UiRect{page.leftMargin + scaled(21), noteTop, right, noteTop + scaled(30)})) << dpi;
    EXPECT_EQ(rows.NoteTextWidth(), note.Width()) << dpi;
    const int radioTop = rows.CursorY();
    // A radio row grows by 6 like a check box: 40 gives 46.
    EXPECT_EQ(rows.AddRadioButton(scaled(40)),
              (UiRect{page.leftMargin, radioTop, right, radioTop + scaled(46)})) << dpi;
  }
}

TEST(SettingsScroll, ClampedToTheContent) {
  // With 1000 of content in a 300 view, the position can reach 700. ScrollTo returns how far the
  // content moves, negative going down, and 0 when the position is already clamped.
  SettingsScroll scroll(1000, 300, 17);
  EXPECT_TRUE(scroll.BarShown());
  EXPECT_EQ(scroll.ScrollTo(5000), -700);
  EXPECT_EQ(scroll.Position(), 700);
  EXPECT_EQ(scroll.ScrollTo(5000), 0);
  EXPECT_EQ(scroll.PageDown(), 0);
  // From 700: LineUp moves 34 to 666, PageUp moves 300 to 366, and ScrollTo(-10) clamps to 0,
  // which is a move of 366.
  EXPECT_EQ(scroll.LineUp(), 34);
  EXPECT_EQ(scroll.PageUp(), 300);
  EXPECT_EQ(scroll.ScrollTo(-10), 366);
  EXPECT_EQ(scroll.Position(), 0);

  // Content shorter than the view shows no bar and never scrolls.
  SettingsScroll shorter(200, 300, 17);
  EXPECT_FALSE(shorter.BarShown());
  EXPECT_EQ(shorter.ScrollTo(50), 0);
}

TEST(SettingsScroll, WheelLines) {
  struct Case {
    int delta;
    int wheelLines;
    int position;
  };
  // One notch of -120 moves wheelLines lines of 17, so 3 lines give 51 and 5 lines give 85. A
  // setting of 0 or 21 also gives 51. Scrolling up at the top, or half a notch, leaves 0.
  const Case cases[] = {{-120, 3, 51}, {-240, 3, 102}, {-120, 0, 51}, {-120, 21, 51},
                        {-120, 5, 85}, {120, 3, 0},    {-60, 3, 0}};
  for (const Case& c : cases) {
    SettingsScroll scroll(1000, 300, 17);
    scroll.Wheel(c.delta, c.wheelLines);
    EXPECT_EQ(scroll.Position(), c.position) << c.delta << " " << c.wheelLines;
  }
}

TEST(LayoutSettingsButtons, ApplyCancelAndTheLink) {
  const SettingsButtonBand band = LayoutSettingsButtons(480, 572, 0, 519, 25, 96, 60, 50, 120);
  // Apply is 88 wide, ending at 480 - 20 = 460, and sits 12 below the band's top, 29 high. Cancel
  // is 68 wide and ends 10 before Apply. The link starts at the margin and is 4 wider than its
  // 120-pixel text.
  EXPECT_EQ(band.apply, (UiRect{480 - 20 - 88, 519 + 12, 460, 519 + 12 + 29}));
  EXPECT_EQ(band.cancel.right, band.apply.left - 10);
  EXPECT_EQ(band.cancel.Width(), 68);
  EXPECT_EQ(band.resetLink.left, 20);
  EXPECT_EQ(band.resetLink.Width(), 124);
  // A long link text is cut 10 before Cancel, never under 16.
  const SettingsButtonBand cut = LayoutSettingsButtons(480, 572, 0, 519, 25, 96, 60, 50, 900);
  EXPECT_EQ(cut.resetLink.right, cut.cancel.left - 10);
  const SettingsButtonBand tiny = LayoutSettingsButtons(150, 572, 0, 519, 25, 96, 60, 50, 900);
  EXPECT_EQ(tiny.resetLink.Width(), 16);
}

class RecordingTarget : public SettingsApplyTarget {
 public:
  // The target receives the inverse of the box: an unchecked updates box arrives as disable=1.
  void SetDisableUpdates(std::uint8_t disable) override { calls.push_back("updates=" + std::to_string(disable)); }
  void SelectLanguage(const std::wstring& name) override { calls.push_back("language"); selected = name; }
  void RelocalizeMainWindow() override { calls.push_back("relocalize"); }
  void SaveSettings() override { calls.push_back("save"); }
  std::vector<std::string> calls;
  std::wstring selected;
};

LocaleManagerBase::LanguageList Languages() {
  return {{L"de", L"Deutsch"}, {L"en", L"English"}, {L"ja", L"\u65E5\u672C\u8A9E"}};
}

TEST(BuildLanguageChoices, TheSettingsLanguageOrTheFirst) {
  // Names keep the list's order. The initial index is the entry whose display name matches, and 0
  // when none does.
  const LanguageChoices known = BuildLanguageChoices(Languages(), L"English");
  EXPECT_EQ(known.names, (std::vector<std::wstring>{L"Deutsch", L"English", L"\u65E5\u672C\u8A9E"}));
  EXPECT_EQ(known.initialIndex, 1);
  EXPECT_EQ(BuildLanguageChoices(Languages(), L"Klingon").initialIndex, 0);
}

TEST(ApplySettings, WritesTheBoxAndAChangedLanguageThenSaves) {
  SettingsChoices choices;
  choices.hasUpdatesBox = true;
  choices.updatesChecked = false;
  choices.hasLanguageList = true;
  choices.languages = BuildLanguageChoices(Languages(), L"English");
  choices.selectedLanguage = 1;  // unchanged
  RecordingTarget same;
  // With the language unchanged, only the updates flag and the save happen. A changed language
  // adds selection and relocalizing before the save, which always comes last.
  ApplySettings(choices, same);
  EXPECT_EQ(same.calls, (std::vector<std::string>{"updates=1", "save"}));

  choices.updatesChecked = true;
  choices.selectedLanguage = 2;
  RecordingTarget changed;
  ApplySettings(choices, changed);
  EXPECT_EQ(changed.calls,
            (std::vector<std::string>{"updates=0", "language", "relocalize", "save"}));
  EXPECT_EQ(changed.selected, L"\u65E5\u672C\u8A9E");

  // A name longer than any buffer is kept whole.
  const std::wstring longName(300, L'n');
  SettingsChoices longChoice;
  longChoice.hasLanguageList = true;
  // The 300-character display name must reach SelectLanguage uncut.
  longChoice.languages = BuildLanguageChoices({{L"en", L"English"}, {L"xx", longName}}, L"English");
  longChoice.selectedLanguage = 1;
  RecordingTarget whole;
  ApplySettings(longChoice, whole);
  EXPECT_EQ(whole.selected, longName);

  // Without the box or the list, only the save happens, whatever selectedLanguage holds.
  SettingsChoices nothing;
  nothing.selectedLanguage = 2;
  RecordingTarget none;
  ApplySettings(nothing, none);
  EXPECT_EQ(none.calls, (std::vector<std::string>{"save"}));
}

}  // namespace
}  // namespace widget_kit
