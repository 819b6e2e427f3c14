/*
 * Reaches into the web engine through functions looked up at run time. It switches off scripts and
 * related features in a view's settings. It also watches the engine's policy-decision signal to
 * learn, for the newest request of one view, its URL and whether it came from a link the user
 * clicked. The watch installs a class-wide emission hook: every view's decisions reach Record,
 * which keeps only those of the attached view, and Latest answers only for the exact URL that was
 * recorded.
 */
#include "shell/window/webkit_glue.h"

#include <glib-object.h>

#include "shell/window/loaded_symbol.h"

namespace {

// The engine's navigation types and policy decision types.
constexpr int kNavigationLinkClicked = 0;
constexpr int kDecisionNavigationAction = 0;
constexpr int kDecisionNewWindowAction = 1;

struct EngineCalls {
  GObject* (*getSettings)(void* view) =
      LoadedSymbol<GObject* (*)(void*)>("webkit_web_view_get_settings");
  void* (*getAction)(void* decision) =
      LoadedSymbol<void* (*)(void*)>("webkit_navigation_policy_decision_get_navigation_action");
  int (*getType)(void* action) =
      LoadedSymbol<int (*)(void*)>("webkit_navigation_action_get_navigation_type");
  gboolean (*isUserGesture)(void* action) =
      LoadedSymbol<gboolean (*)(void*)>("webkit_navigation_action_is_user_gesture");
  void* (*getRequest)(void* action) = LoadedSymbol<void* (*)(void*)>("webkit_navigation_action_get_request");
  const char* (*getUri)(void* request) = LoadedSymbol<const char* (*)(void*)>("webkit_uri_request_get_uri");

  // The settings function is not part of this check; TurnOffWebViewScripts checks it on its own.
  bool CanReadNavigations() const {
    return getAction != nullptr && getType != nullptr && isUserGesture != nullptr &&
           getRequest != nullptr && getUri != nullptr;
  }
};

const EngineCalls& Engine() {
  static const EngineCalls calls;
  return calls;
}

gboolean DecidePolicyHook(GSignalInvocationHint*, guint count, const GValue* params,
                          gpointer watch) {
  // The first three values are the emitting view, the decision and its type; with fewer values,
  // the emission is ignored.
  if (count >= 3) {
    static_cast<WebKitNavigationWatch*>(watch)->Record(
        g_value_peek_pointer(&params[0]), g_value_get_object(&params[1]),
        g_value_get_enum(&params[2]));
  }
  return TRUE;  // stays for the next emission
}

void SetSettingIfPresent(GObject* settings, const char* name, gboolean value) {
  // A name the settings class lacks is skipped, because g_object_set would warn about an unknown
  // property.
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(settings), name) != nullptr) {
    g_object_set(settings, name, value, nullptr);
  }
}

}  // namespace

bool TurnOffWebViewScripts(void* nativeView) {
  if (nativeView == nullptr || Engine().getSettings == nullptr) return false;
  GObject* settings = Engine().getSettings(nativeView);  // owned by the view
  if (settings == nullptr) return false;
  static constexpr const char* kOffSettings[] = {
      "enable-javascript", "enable-javascript-markup", "javascript-can-open-windows-automatically",
      "enable-plugins", "enable-java", "enable-html5-database", "enable-html5-local-storage",
      "enable-offline-web-application-cache", "enable-dns-prefetching", "enable-webgl",
      "allow-file-access-from-file-urls", "allow-universal-access-from-file-urls"};
  for (const char* name : kOffSettings) SetSettingIfPresent(settings, name, FALSE);
  gboolean scripts = TRUE;
  // Reading back starts from TRUE, so the result is true only when scripts really read as off.
  g_object_get(settings, "enable-javascript", &scripts, nullptr);
  return scripts == FALSE;
}

bool WebKitNavigationWatch::Attach(void* nativeView) {
  Detach();
  if (nativeView == nullptr || !Engine().CanReadNavigations()) return false;
  // Returns 0 when the view's type has no such signal, and then nothing is watched.
  signalId_ = g_signal_lookup("decide-policy", G_OBJECT_TYPE(nativeView));
  if (signalId_ == 0) return false;
  view_ = nativeView;
  // An emission hook runs before the toolkit's own handler of the signal.
  hookId_ = g_signal_add_emission_hook(
      signalId_, 0,
      &DecidePolicyHook, this, nullptr);
  return hookId_ != 0;
}

void WebKitNavigationWatch::Detach() {
  // The signal id is kept; a zero hook id marks that nothing is installed.
  if (hookId_ != 0) g_signal_remove_emission_hook(signalId_, hookId_);
  hookId_ = 0;
  view_ = nullptr;
  latest_.reset();
}

std::optional<WebKitNavigationWatch::Navigation> WebKitNavigationWatch::Latest(
    const std::string& url) const {
  // The URL must match exactly; a request for any other URL gives nothing.
  if (latest_ && latest_->url == url) return latest_;
  return std::nullopt;
}

void WebKitNavigationWatch::Record(const void* view, void* decision, int decisionType) {
  // The hook fires for every view of this type, so other views' decisions are dropped here.
  if (view != view_) return;
  // Only navigation and new-window decisions carry a navigation action; other decision types are
  // ignored.
  if (decisionType != kDecisionNavigationAction && decisionType != kDecisionNewWindowAction) return;
  // Cleared first, so a decision without a URL leaves no record rather than an older one.
  latest_.reset();
  void* action = decision != nullptr ? Engine().getAction(decision) : nullptr;
  void* request = action != nullptr ? Engine().getRequest(action) : nullptr;
  const char* uri = request != nullptr ? Engine().getUri(request) : nullptr;
  if (uri == nullptr) return;
  // Counts as a click only when the type is link-clicked and the action came from a user gesture;
  // these calls rely on Attach having checked that all the functions exist.
  latest_ = Navigation{uri, Engine().getType(action) == kNavigationLinkClicked &&
                                Engine().isUserGesture(action) != FALSE};
}
