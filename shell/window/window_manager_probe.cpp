/*
 * Asks the GTK toolkit, through symbols looked up at run time, whether an X11 window manager is
 * present. A symbol that cannot be found, a missing screen or a screen that is not an X11 screen
 * all count as a manager running, so only an X11 display that reports no manager answers false.
 */
#include "shell/window/window_manager_probe.h"

#include <dlfcn.h>

#include <string_view>

// The toolkit's X11 calls are looked up: the toolkit may use another display system, where a
// compositor always places the windows.
bool WindowManagerRuns() {
  using DefaultScreen = void* (*)();
  using ScreenType = unsigned long (*)();
  using IsA = int (*)(void* instance, unsigned long type);
  using ManagerName = const char* (*)(void* screen);
  // Each lookup runs once, on the first call, and is kept in a static; RTLD_DEFAULT searches the
  // symbols already loaded into the process.
  static const auto defaultScreen = reinterpret_cast<DefaultScreen>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
  static const auto x11ScreenType = reinterpret_cast<ScreenType>(dlsym(RTLD_DEFAULT, "gdk_x11_screen_get_type"));
  static const auto isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  static const auto managerName =
      reinterpret_cast<ManagerName>(dlsym(RTLD_DEFAULT, "gdk_x11_screen_get_window_manager_name"));
  // Without all four calls the display cannot be asked, so the answer leans to a running manager.
  if (defaultScreen == nullptr || x11ScreenType == nullptr || isA == nullptr || managerName == nullptr) {
    return true;
  }
  void* screen = defaultScreen();
  if (screen == nullptr || isA(screen, x11ScreenType()) == 0) return true;
  const char* name = managerName(screen);
  // No name, or the name "unknown", means no manager places windows.
  return name != nullptr && std::string_view(name) != "unknown";
}
