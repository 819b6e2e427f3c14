/*
 * Adds one style rule to the toolkit for the whole default screen. The rule makes an unfocused
 * text entry draw its selection with no background and the text's own colour. The toolkit's style
 * functions are looked up once. The rule is added at most once: after a load succeeds, every later
 * call returns true at once, and after a failure the next call tries again.
 */
#include "shell/window/unfocused_selection.h"

#include <glib-object.h>

#include "shell/window/loaded_symbol.h"

namespace {

constexpr char kRule[] = "entry:not(:focus) selection { background-color: transparent; color: inherit; }";
constexpr unsigned kApplicationPriority = 600;  // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION

// The toolkit's entry points, loaded into the process with the toolkit itself.
struct StyleCalls {
  void* (*newProvider)() = LoadedSymbol<void* (*)()>("gtk_css_provider_new");
  gboolean (*loadData)(void* provider, const char* data, gssize length, GError** error) =
      LoadedSymbol<gboolean (*)(void*, const char*, gssize, GError**)>("gtk_css_provider_load_from_data");
  void* (*defaultScreen)() = LoadedSymbol<void* (*)()>("gdk_screen_get_default");
  void (*addForScreen)(void* screen, void* provider, unsigned priority) =
      LoadedSymbol<void (*)(void*, void*, unsigned)>("gtk_style_context_add_provider_for_screen");

  bool Found() const {
    return newProvider != nullptr && loadData != nullptr && defaultScreen != nullptr &&
           addForScreen != nullptr;
  }
};

}  // namespace

bool HideUnfocusedSelection() {
  static const StyleCalls calls;
  static bool added = false;
  if (added) return true;
  // The screen call is made only after all four functions are found, so a missing symbol is never
  // called.
  void* screen = calls.Found() ? calls.defaultScreen() : nullptr;
  if (screen == nullptr) return false;
  void* provider = calls.newProvider();
  if (provider == nullptr) return false;
  // A length of -1 has the toolkit read the rule up to its terminating NUL; a null error pointer
  // means a parse error is not returned.
  const bool loaded = calls.loadData(provider, kRule, -1, nullptr) != 0;
  if (loaded) calls.addForScreen(screen, provider, kApplicationPriority);
  // The screen's style keeps its own reference to the provider, so only the local one is dropped
  // here, whether or not the load succeeded.
  g_object_unref(provider);
  // Set only on success, so a failed load is tried again on the next call.
  added = loaded;
  return loaded;
}
