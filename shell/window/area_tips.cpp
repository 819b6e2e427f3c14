/*
 * Connects a window's native widget to the toolkit's query-tooltip signal. The tooltip functions
 * are looked up by name at run time. Each query turns the widget point into a client point, asks
 * the lookup for a tip, and passes back its text and its rectangle, shifted into widget
 * coordinates. One TipSource is allocated per connection and is freed by its destroy callback.
 */
#include "shell/window/area_tips.h"

#include <glib-object.h>

#include <wx/window.h>

#include "shell/window/loaded_symbol.h"
#include "shell/window/modal_box_opening.h"

namespace {

// The toolkit's rectangle.
struct ToolkitRect {
  // The tip-area call receives this by pointer as four ints, so the field order x, y, width,
  // height must stay as it is.
  int x = 0, y = 0, width = 0, height = 0;
};

struct TipCalls {
  void (*setHasTooltip)(void* widget, gboolean has) =
      LoadedSymbol<void (*)(void*, gboolean)>("gtk_widget_set_has_tooltip");
  void (*triggerQuery)(void* widget) = LoadedSymbol<void (*)(void*)>("gtk_widget_trigger_tooltip_query");
  void (*setText)(void* tooltip, const char* text) = LoadedSymbol<void (*)(void*, const char*)>("gtk_tooltip_set_text");
  void (*setTipArea)(void* tooltip, const ToolkitRect* area) =
      LoadedSymbol<void (*)(void*, const ToolkitRect*)>("gtk_tooltip_set_tip_area");

  bool Found() const {
    return setHasTooltip != nullptr && triggerQuery != nullptr && setText != nullptr && setTipArea != nullptr;
  }
};

// The symbols are resolved once, on the first use, through a function-local static.
const TipCalls& Calls() {
  static const TipCalls calls;
  return calls;
}

struct TipSource {
  wxWindow* window;
  AreaTipLookup lookup;
};

// Where the client area starts in the window's own widget, which also holds its frame.
wxPoint ClientOffset(const wxWindow& window) {
  // If the client area starts at screen (110, 130) and the window at (100, 100), the offset is
  // (10, 30).
  return window.ClientToScreen(wxPoint(0, 0)) - window.GetScreenPosition();
}

gboolean OnQueryTooltip(void* widget, gint x, gint y, gboolean keyboardMode, void* tooltip, gpointer data) {
  // Returning FALSE means no tip is shown for this query.
  if (ShadowedByModalWindow(widget)) return FALSE;
  const TipSource& source = *static_cast<const TipSource*>(data);
  const wxPoint offset = ClientOffset(*source.window);
  const std::optional<AreaTip> tip =
      source.lookup(keyboardMode ? std::nullopt : std::optional<wxPoint>(wxPoint(x, y) - offset));
  if (!tip || tip->text.empty()) return FALSE;
  Calls().setText(tooltip, tip->text.utf8_str());
  const ToolkitRect area{tip->area.x + offset.x, tip->area.y + offset.y, tip->area.width, tip->area.height};
  Calls().setTipArea(tooltip, &area);
  return TRUE;
}

// Runs when the signal connection is destroyed, which frees the lookup together with its captures.
void DeleteTipSource(gpointer data, GClosure* /*closure*/) { delete static_cast<TipSource*>(data); }

}  // namespace

bool ShowAreaTips(wxWindow& window, AreaTipLookup lookup) {
  void* widget = window.GetHandle();
  if (!Calls().Found() || widget == nullptr) return false;
  g_signal_connect_data(widget, "query-tooltip", G_CALLBACK(OnQueryTooltip),
                        new TipSource{&window, std::move(lookup)}, &DeleteTipSource, GConnectFlags(0));
  Calls().setHasTooltip(widget, TRUE);
  return true;
}

void RefreshAreaTips(wxWindow& window) {
  void* widget = window.GetHandle();
  // Makes the toolkit run the query again at once, so a stale tip is replaced or hidden.
  if (Calls().Found() && widget != nullptr) Calls().triggerQuery(widget);
}
