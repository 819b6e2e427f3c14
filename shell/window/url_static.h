// A link label: underlined blue text with the hand cursor that, when clicked, sends its
// command to a target window or opens its link in the desktop's opener.
#pragma once

#include <string>

#include <wx/stattext.h>

class CUrlStatic : public wxStaticText {
 public:
  CUrlStatic(wxWindow* parent, wxWindowID id, const wxString& label);

  // The link opened on a click; the label turns into a link.
  void SetUrl(const std::wstring& url);
  // The command sent to target on a click instead of a link; the link is emptied.
  void SetCommandTarget(int commandId, wxWindow* target);

  const std::wstring& url() const { return url_; }
  int commandId() const { return commandId_; }

 private:
  void ShowAsLink();
  void OnClick(wxMouseEvent& event);

  std::wstring url_;
  int commandId_ = 0;
  wxWindow* target_ = nullptr;
};
