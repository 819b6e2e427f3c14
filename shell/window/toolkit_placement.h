// A control placed again through the toolkit after its text changed. A new label replaces a
// button's inner label widget, and a longer text moves or widens a label; when the toolkit
// misses the layout that would place them, a button's face stays blank and a label keeps its
// old width, cutting its text, until something else moves the control.
#pragma once

class wxWindow;

// Once the events under way have run, places the control where the window put it, and what
// it holds inside it, and draws it. Does nothing where the toolkit's entry points are missing.
void PlaceAgainInToolkit(wxWindow& control);
