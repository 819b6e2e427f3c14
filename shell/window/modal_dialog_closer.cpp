/*
 * Records modal dialogs as they open and close through the modal dialog hook, and EndAll ends all
 * of them, newest first. The callback passed to EndAll runs once the last open dialog has exited.
 * After EndAll, every new modal dialog is refused with a cancel result.
 */
#include "shell/window/modal_dialog_closer.h"

#include <glib-object.h>
#include <wx/dialog.h>

#include <algorithm>
#include <utility>

namespace {

constexpr int kGtkResponseCancel = -6;  // GTK_RESPONSE_CANCEL

// A native GTK dialog (a message box, a file chooser) ends on a response, not on EndModal.
bool EndNativeDialog(wxDialog& dialog) {
  auto* widget = static_cast<GObject*>(static_cast<void*>(dialog.GetHandle()));
  const GType nativeDialog = g_type_from_name("GtkDialog");
  if (widget == nullptr || nativeDialog == 0 || !g_type_is_a(G_OBJECT_TYPE(widget), nativeDialog)) return false;
  g_signal_emit_by_name(widget, "response", kGtkResponseCancel);
  return true;
}

}  // namespace

int ModalDialogCloser::Enter(wxDialog* dialog) {
  // Any result other than wxID_NONE makes the hook skip showing the dialog and return that result
  // from ShowModal.
  if (ending_) return wxID_CANCEL;
  open_.push_back(dialog);
  return wxID_NONE;
}

void ModalDialogCloser::Exit(wxDialog* dialog) {
  // The search runs from the newest entry, and next(last).base() turns the reverse iterator into
  // the element to erase.
  const auto last = std::find(open_.rbegin(), open_.rend(), dialog);
  if (last != open_.rend()) open_.erase(std::next(last).base());
  // exchange clears then_ before calling it, so an Exit reached from inside the callback cannot
  // call it a second time.
  if (open_.empty() && then_) std::exchange(then_, nullptr)();
}

void ModalDialogCloser::EndAll(std::function<void()> then) {
  ending_ = true;
  if (open_.empty()) {
    // With no dialog open, the callback runs at once.
    then();
    return;
  }
  then_ = std::move(then);
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    wxDialog& dialog = **it;
    // A native GTK dialog gets a cancel response; any other dialog is ended with EndModal only
    // while it is still modal.
    if (!EndNativeDialog(dialog) && dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  }
}
