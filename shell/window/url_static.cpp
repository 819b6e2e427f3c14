/*
 * Makes a static label act as a link: it is drawn underlined and blue, shows a hand cursor, and
 * handles the left-button release. A click either sends a menu command to a target window or opens
 * the stored URL with the desktop's opener.
 */
#include "shell/window/url_static.h"

#include "platform/text.h"
#include "shell/window/system_opener.h"

CUrlStatic::CUrlStatic(wxWindow* parent, wxWindowID id, const wxString& label)
    : wxStaticText(parent, id, label) {
  // The release rather than the press is handled, so the click counts when the button comes up.
  Bind(wxEVT_LEFT_UP, &CUrlStatic::OnClick, this);
}

void CUrlStatic::SetUrl(const std::wstring& url) {
  url_ = url;
  ShowAsLink();
}

void CUrlStatic::SetCommandTarget(int commandId, wxWindow* target) {
  commandId_ = commandId;
  target_ = target;
  url_.clear();
  ShowAsLink();
}

void CUrlStatic::ShowAsLink() {
  wxFont font = GetFont();
  font.SetUnderlined(true);
  SetFont(font);
  SetForegroundColour(wxColour(0, 0, 255));
  SetCursor(wxCursor(wxCURSOR_HAND));
}

void CUrlStatic::OnClick(wxMouseEvent& event) {
  // Skipped first so that other handlers of the release still see it, whichever branch returns.
  event.Skip();
  // A nonzero command id wins over any URL; with no target set, the click does nothing.
  if (commandId_ != 0) {
    if (target_ == nullptr) return;
    wxCommandEvent command(wxEVT_MENU, commandId_);
    command.SetEventObject(this);
    target_->GetEventHandler()->ProcessEvent(command);
    return;
  }
  // The wide URL is converted to UTF-8 before it is handed to the opener; an empty URL opens
  // nothing.
  if (!url_.empty()) OpenOutsideLink(platform::WideToUtf8(url_));
}
