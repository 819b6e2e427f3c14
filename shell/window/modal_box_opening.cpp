#include "shell/window/modal_box_opening.h"

#include <glib-object.h>

#include <wx/app.h>

#include "shell/window/loaded_symbol.h"

namespace {

struct BoxCalls {
  void* (*grabbed)() = LoadedSymbol<void* (*)()>("gtk_grab_get_current");
  gboolean (*isAncestor)(void*, void*) = LoadedSymbol<gboolean (*)(void*, void*)>("gtk_widget_is_ancestor");
  void* (*defaultDisplay)() = LoadedSymbol<void* (*)()>("gdk_display_get_default");
  void (*queryTips)(void*) = LoadedSymbol<void (*)(void*)>("gtk_tooltip_trigger_tooltip_query");
  void* (*messageArea)(void*) = LoadedSymbol<void* (*)(void*)>("gtk_message_dialog_get_message_area");
  GList* (*children)(void*) = LoadedSymbol<GList* (*)(void*)>("gtk_container_get_children");
  void (*selectRegion)(void*, gint, gint) = LoadedSymbol<void (*)(void*, gint, gint)>("gtk_label_select_region");
  void* (*defaultWidget)(void*) = LoadedSymbol<void* (*)(void*)>("gtk_window_get_default_widget");
  void (*grabFocus)(void*) = LoadedSymbol<void (*)(void*)>("gtk_widget_grab_focus");

  bool Found() const {
    return grabbed != nullptr && isAncestor != nullptr && defaultDisplay != nullptr && queryTips != nullptr &&
           messageArea != nullptr && children != nullptr && selectRegion != nullptr && defaultWidget != nullptr &&
           grabFocus != nullptr;
  }
};

const BoxCalls& BoxToolkit() {
  static const BoxCalls calls;
  return calls;
}

bool IsToolkitType(void* object, const char* typeName) {
  const GType type = g_type_from_name(typeName);
  return object != nullptr && type != 0 && g_type_is_a(G_OBJECT_TYPE(object), type);
}

// The toolkit's message box moves the focus to its selectable text when it maps, which then
// opens selected; the focus goes to the box's default button and the text stays unselected.
void FocusBoxButton(void* box) {
  if (!IsToolkitType(box, "GtkMessageDialog")) return;
  if (void* button = BoxToolkit().defaultWidget(box)) BoxToolkit().grabFocus(button);
  GList* parts = BoxToolkit().children(BoxToolkit().messageArea(box));
  for (GList* at = parts; at != nullptr; at = at->next) {
    if (IsToolkitType(at->data, "GtkLabel")) BoxToolkit().selectRegion(at->data, 0, 0);
  }
  g_list_free(parts);
}

// Runs once the dialog is shown and holds the input.
void TidyShownDialog() {
  if (!BoxToolkit().Found()) return;
  FocusBoxButton(BoxToolkit().grabbed());
  // Tips ask ShadowedByModalWindow, so a tip shown over the window behind goes.
  if (void* display = BoxToolkit().defaultDisplay()) BoxToolkit().queryTips(display);
}

}  // namespace

int ModalBoxOpening::Enter(wxDialog* /*dialog*/) {
  if (wxTheApp != nullptr) wxTheApp->CallAfter([] { TidyShownDialog(); });
  return wxID_NONE;
}

bool ShadowedByModalWindow(void* widget) {
  if (!BoxToolkit().Found()) return false;
  void* modal = BoxToolkit().grabbed();
  return modal != nullptr && modal != widget && !BoxToolkit().isAncestor(widget, modal);
}
