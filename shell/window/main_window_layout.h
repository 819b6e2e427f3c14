// Where the main window's own controls go for a client size: each control keeps the
// distances of the window template to the edges it is anchored to.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "shell/window/window_geometry.h"

namespace window_layout {

// Which edges a control follows when the window changes size.
enum class Anchor {
  kBottomLeft,     // left and size kept, distance to the bottom kept
  kBottomStretch,  // left, height and bottom distance kept, the right edge follows
  kBottomRight,    // size kept, distances to the right and bottom kept
  kTopRight,       // size and top kept, distance to the right kept
  kStretchBoth,    // left and top kept, right and bottom follow
};

struct TemplateControl {
  int id = 0;
  Rect rect;
};

// The window as designed: its client size and each control's rectangle in it.
Size TemplateClientSize();
const std::vector<TemplateControl>& MainWindowTemplate();
std::optional<Anchor> AnchorOf(int controlId);

// The captured geometry of one control: its rectangle and its distances to the right and
// bottom edges of the client area it was captured in.
struct CapturedControl {
  Rect rect;
  int rightGap = 0;
  int bottomGap = 0;
};
CapturedControl CaptureControl(const Rect& rect, Size client);
Rect AnchorControl(const CapturedControl& captured, Anchor anchor, Size client);

// Every template control placed for the client size.
std::map<int, Rect> LayoutMainWindow(Size client);
// A label narrower than its text takes the width it needs; the control after it on its row
// starts that much further right and keeps its right edge.
void WidenLabel(std::map<int, Rect>& placed, int labelId, int followerId, int textWidth);

// Buttons narrower than their texts take the widths they need. The left button row grows
// to the right, each button moving right by what those before it took; Start and Options
// grow to the left, the progress bar, status text and browse button moving left with them
// out of the destination field.
// needs holds the widths by control id; a button not named keeps its width.
void WidenButtons(std::map<int, Rect>& placed, const std::map<int, int>& needs);

// The progress bar's least width in pixels at scale 1: narrower, its moving block is hard to
// follow.
constexpr int kProgressBarMinWidth = 160;
// The progress bar takes at least minWidth, growing to the left: the status text and the
// browse button move left with it while the destination field stays at least as wide as
// designed; the rest of the room comes out of the status text.
void WidenProgressBar(std::map<int, Rect>& placed, int minWidth);

// The status text takes the width its text needs, growing to the left out of the destination
// field down to leastField; the browse button moves left with it.
void WidenStatusText(std::map<int, Rect>& placed, int textWidth, int leastField);

// The window's first size: the template's width times 1.45 and its height plus 30.
Size InitialClientSize();
// The smallest outer size of the window.
constexpr Size kMinimumWindowSize{1200, 520};

// The window's first and smallest outer sizes on a screen whose work area is given: the
// designed first size cut to the work area; the designed smallest size where it fits, else
// at most half the work area, so that the window never asks for more than the screen.
struct WindowSizes {
  Size initial;
  Size minimum;
};
WindowSizes FitWindowToScreen(Size designedInitial, Size designedMinimum, Size workArea);

// The narrowest the window's content gets before it scrolls sideways.
constexpr int kNarrowestContent = 640;

// The content's size in a scrolled view of the given outer size: the view's size less the
// scroll bars the content needs, or the content's least size where that is larger. A bar
// takes its room only when it shows, so a content that fits never scrolls sideways.
Size ScrolledContentSize(Size view, Size least, Size scrollBars);

// The scroll position (in pixels of the content) that shows the control's rectangle in a
// view of the given size scrolled to origin: unchanged when the control is shown whole;
// else moved as little as it takes, its left or top edge first when it is larger than the
// view.
Point ScrollToShow(Point origin, Size view, const Rect& control);

// The tab pane beside the picture area: the tab is 38 % of the client width (480 to 560)
// at the right edge; each rectangle changes only while it stays above 80 pixels.
struct PreviewPane {
  Rect tab;
  Rect pictureArea;
};
PreviewPane LayoutPreviewPane(Size client, const Rect& tab, const Rect& pictureArea);

}  // namespace window_layout
