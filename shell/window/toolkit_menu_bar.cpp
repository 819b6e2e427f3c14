/*
 * Opens a menu of a menu bar from the keyboard by calling the toolkit directly. The bar's native
 * handle must be a toolkit menu bar; its shown titles are then counted in order, and the title at
 * the wanted position gets the mnemonic activation a typed shortcut would give it. The toolkit's
 * functions are looked up on first use, and each call returns false when one of them is missing.
 */
#include "shell/window/toolkit_menu_bar.h"

#include <glib-object.h>
#include <wx/menu.h>

#include "shell/window/loaded_symbol.h"

namespace {

// The toolkit's entry points, loaded into the process with the toolkit itself.
struct ToolkitCalls {
  GType (*menuBarType)() = LoadedSymbol<GType (*)()>("gtk_menu_bar_get_type");
  GList* (*children)(void* container) = LoadedSymbol<GList* (*)(void*)>("gtk_container_get_children");
  gboolean (*isVisible)(void* widget) = LoadedSymbol<gboolean (*)(void*)>("gtk_widget_get_visible");
  gboolean (*mnemonicActivate)(void* widget, gboolean groupCycling) =
      LoadedSymbol<gboolean (*)(void*, gboolean)>("gtk_widget_mnemonic_activate");

  bool Found() const {
    return menuBarType != nullptr && children != nullptr && isVisible != nullptr &&
           mnemonicActivate != nullptr;
  }
};

}  // namespace

bool OpenMenuByKeyboard(wxMenuBar& bar, int index) {
  // Looked up once per process, so a missing function makes every later call fail in the same way.
  static const ToolkitCalls calls;
  void* shell = bar.GetHandle();
  if (!calls.Found() || shell == nullptr || index < 0 ||
      !g_type_check_instance_is_a(static_cast<GTypeInstance*>(shell), calls.menuBarType())) {
    return false;
  }
  GList* titles = calls.children(shell);
  bool opened = false;
  int shown = 0;
  for (GList* title = titles; title != nullptr; title = title->next) {
    if (!calls.isVisible(title->data)) continue;
    // Hidden titles are not counted: with File hidden and Edit and View shown, index 1 opens View.
    if (shown++ == index) {
      opened = calls.mnemonicActivate(title->data, FALSE) != 0;
      break;
    }
  }
  // Only the list is freed; the title widgets stay with the bar.
  g_list_free(titles);
  return opened;
}

bool OpenFirstMenuByKeyboard(wxMenuBar& bar) { return OpenMenuByKeyboard(bar, 0); }
