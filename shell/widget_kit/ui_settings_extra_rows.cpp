// The settings dialog's rows for derived dialogs: a check box with a framed edit, a radio
// button and a note; the painting of the edits' frames and the wrapping of the rows' labels.
#include <algorithm>

#include <wx/checkbox.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "shell/widget_kit/ui_draw.h"
#include "shell/widget_kit/ui_settings_dialog.h"
#include "shell/widget_kit/ui_theme.h"

namespace widget_kit {
namespace {

constexpr UiColor kEditFrameBorder{0xCF, 0xCF, 0xCF};
constexpr UiColor kNoteText{0x8A, 0x8A, 0x8A};
constexpr int kEditFrameRadius = 3;

// An edit on the framed white: dark text, grey while disabled.
class FramedEdit : public wxTextCtrl {
 public:
  FramedEdit(wxWindow* parent, wxWindowID id, const UiRect& rect)
      : wxTextCtrl(parent, id, wxString(), wxPoint(rect.left, rect.top),
                   wxSize(rect.Width(), rect.Height()), wxBORDER_NONE) {
    SetBackgroundColour(ToWx(colors::kWhite));
    SetForegroundColour(ToWx(colors::kText));
  }

 protected:
  void DoEnable(bool enable) override {
    wxTextCtrl::DoEnable(enable);
    SetForegroundColour(ToWx(enable ? colors::kText : colors::kDisabledText));
  }
};

}  // namespace

int CUiSettingsDlg::WrapRowLabel(wxControl& control, int textWidth) const {
  const CUiTheme& theme = CUiTheme::Instance();
  int indicator = 0;
  {
    wxClientDC dc(&control);
    dc.SetFont(control.GetFont());
    indicator = control.GetBestSize().GetWidth() -
                dc.GetTextExtent(control.GetLabelText()).GetWidth();
  }
  control.SetFont(theme.RegularFont());
  const int excess = std::max(0, indicator - ScaleForDpi(24, theme.Metrics().Dpi()));
  return UiWrapLabel(control, textWidth - excess);
}

CUiSettingsDlg::CheckBoxWithEdit CUiSettingsDlg::AddCheckBoxWithEditRow(
    wxWindowID boxId, wxWindowID editId, const std::wstring& key, int editWidth) {
  CheckBoxWithEdit row;
  row.box = new wxCheckBox(pagePanel_, boxId, wxString());
  textRegistry_.Bind(row.box, key);
  const int textHeight = WrapRowLabel(*row.box, rows_->CheckBoxWithEditTextWidth(editWidth));
  const auto place = rows_->AddCheckBoxWithEdit(textHeight, editWidth);
  row.box->SetSize(ToWx(place.box));
  row.edit = new FramedEdit(pagePanel_, editId, place.edit);
  row.edit->SetFont(CUiTheme::Instance().RegularFont());
  editFrames_.push_back(place.frame);
  rowWindows_.push_back(row.box);
  rowWindows_.push_back(row.edit);
  return row;
}

wxRadioButton* CUiSettingsDlg::AddRadioButtonRow(wxWindowID id, const std::wstring& key,
                                                 bool startsGroup) {
  auto* button = new wxRadioButton(pagePanel_, id, wxString(), wxDefaultPosition, wxDefaultSize,
                                   startsGroup ? wxRB_GROUP : 0);
  textRegistry_.Bind(button, key);
  const int textHeight = WrapRowLabel(*button, rows_->CheckBoxTextWidth());
  button->SetSize(ToWx(rows_->AddRadioButton(textHeight)));
  rowWindows_.push_back(button);
  return button;
}

wxStaticText* CUiSettingsDlg::AddNoteRow(const std::wstring& key) {
  auto* note = new wxStaticText(pagePanel_, wxID_ANY, wxString());
  note->SetFont(CUiTheme::Instance().BodyFont());
  note->SetForegroundColour(ToWx(kNoteText));
  textRegistry_.Bind(note, key);
  note->Wrap(rows_->NoteTextWidth());
  note->SetSize(ToWx(rows_->AddNote(note->GetBestSize().GetHeight())));
  rowWindows_.push_back(note);
  return note;
}

void CUiSettingsDlg::PaintEditFrames(wxDC& dc) const {
  const int offset = scroll_ != nullptr ? scroll_->Position() : 0;
  for (const UiRect& frame : editFrames_) {
    const wxRect shown(frame.left, frame.top - offset, frame.Width(), frame.Height());
    if (shown.GetTop() < 0 || shown.GetBottom() >= page_.visibleHeight) continue;
    UiFillRoundRect(dc, shown, colors::kWhite, kEditFrameBorder, kEditFrameRadius);
  }
}

}  // namespace widget_kit
