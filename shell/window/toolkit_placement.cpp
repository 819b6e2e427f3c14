/*
 * Forces the toolkit to lay out a control and its parent again, one event-loop turn later. Both
 * widgets are marked as needing allocation, the parent is then given back its own current
 * rectangle, and that makes it place its children again, the control among them. A redraw of the
 * parent follows. Nothing happens when the toolkit's functions are missing, or when the control is
 * not on screen or has no parent.
 */
#include "shell/window/toolkit_placement.h"

#include <wx/window.h>

#include "shell/window/loaded_symbol.h"

namespace {

// The toolkit's allocation rectangle.
struct Allocation {
  // Four ints in this order, matching the toolkit's rectangle, so that the toolkit can fill this
  // struct and read it back.
  int x = 0, y = 0, width = 0, height = 0;
};

struct PlacementCalls {
  void* (*parent)(void* widget) = LoadedSymbol<void* (*)(void*)>("gtk_widget_get_parent");
  void (*queueAllocate)(void* widget) = LoadedSymbol<void (*)(void*)>("gtk_widget_queue_allocate");
  void (*getAllocation)(void* widget, Allocation* allocation) =
      LoadedSymbol<void (*)(void*, Allocation*)>("gtk_widget_get_allocation");
  void (*sizeAllocate)(void* widget, Allocation* allocation) =
      LoadedSymbol<void (*)(void*, Allocation*)>("gtk_widget_size_allocate");
  void (*queueDraw)(void* widget) = LoadedSymbol<void (*)(void*)>("gtk_widget_queue_draw");

  bool Found() const {
    return parent != nullptr && queueAllocate != nullptr && getAllocation != nullptr && sizeAllocate != nullptr &&
           queueDraw != nullptr;
  }
};

}  // namespace

void PlaceAgainInToolkit(wxWindow& control) {
  // The lambda holds the control by reference and runs only once the events already queued have
  // been handled.
  control.CallAfter([&control] {
    static const PlacementCalls calls;
    void* widget = control.GetHandle();
    if (!calls.Found() || widget == nullptr || !control.IsShownOnScreen()) return;
    void* parent = calls.parent(widget);
    if (parent == nullptr) return;
    // The parent places its children where the window put them; the control, marked as
    // needing it, places what it holds.
    calls.queueAllocate(widget);
    calls.queueAllocate(parent);
    Allocation place;
    calls.getAllocation(parent, &place);
    // A width or height of 0 or 1 means the parent has not been given a real size yet, so it is
    // not placed.
    if (place.width <= 1 || place.height <= 1) return;
    // Giving the parent the rectangle it already has changes nothing on screen, but it makes the
    // queued allocations of both widgets run now.
    calls.sizeAllocate(parent, &place);
    calls.queueDraw(parent);
  });
}
