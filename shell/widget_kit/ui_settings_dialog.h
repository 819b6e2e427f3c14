// The widget kit's settings dialog: a scrolling page of rows (the language and the update
// check) above a white band with a reset link, Cancel and Apply.
#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>

class wxDC;

#include "shell/widget_kit/ui_settings_choices.h"
#include "shell/widget_kit/ui_settings_layout.h"
#include "shell/widget_kit/ui_text_registry.h"

class wxCheckBox;
class wxChoice;
class wxControl;
class wxPanel;
class wxRadioButton;
class wxScrollBar;
class wxStaticText;
class wxTextCtrl;

namespace widget_kit {

class CUiAccentButton;
class UiLinkButton;

class CUiSettingsDlg : public wxDialog {
 public:
  static constexpr int kLanguageListId = 1730;
  static constexpr int kUpdatesBoxId = 1731;
  static constexpr int kResetLinkId = 1732;

  // languages and currentLocale fill the language list; disableUpdates the update box. The
  // rows are built when the dialog is first shown.
  CUiSettingsDlg(wxWindow* parent, SettingsApplyTarget& target,
                 const LocaleManagerBase::LanguageList& languages, std::wstring currentLocale,
                 bool disableUpdates);
  ~CUiSettingsDlg() override;

  wxChoice* LanguageList() const { return languageCombo_; }
  wxCheckBox* UpdatesBox() const { return updatesBox_; }
  const SettingsScroll& Scroll() const { return *scroll_; }
  int VisibleHeight() const { return page_.visibleHeight; }
  // Moves the rows to a scroll position (clamped).
  void ScrollTo(int position);
  // What Apply and the reset link do.
  void Apply();
  void Reset();

 protected:
  // For derived dialogs: rows before the built-in ones, and their part of Apply and Reset.
  virtual void OnBuildExtraRows() {}
  virtual void OnApplyExtra() {}
  virtual void OnResetExtra() {}

  // Row builders: each places its windows at the next row and moves the rows' cursor down.
  void AddSeparatorRow();
  void AddSectionTitleRow(const std::wstring& key);
  wxChoice* AddComboRow(wxWindowID id, const std::wstring& labelKey, int labelWidth);
  wxCheckBox* AddCheckBoxRow(wxWindowID id, const std::wstring& key);
  // A check box and, at the row's right end, an edit field editWidth wide (unscaled) in a
  // white rounded frame; the edit's text is dark, grey while it is disabled.
  struct CheckBoxWithEdit {
    wxCheckBox* box = nullptr;
    wxTextCtrl* edit = nullptr;
  };
  CheckBoxWithEdit AddCheckBoxWithEditRow(wxWindowID boxId, wxWindowID editId,
                                          const std::wstring& key, int editWidth);
  // A radio button over the row; startsGroup begins a new group of buttons.
  wxRadioButton* AddRadioButtonRow(wxWindowID id, const std::wstring& key, bool startsGroup);
  // A grey note in the body font, wrapped, 21 further in than the rows.
  wxStaticText* AddNoteRow(const std::wstring& key);
  void AddSpacingRow(int amount);

 private:
  void OnInitDialog(wxInitDialogEvent& event);
  void BuildRows();
  void BuildButtons();
  void UpdateScrollBar();
  // Moves the rows by the offset a scroll step gave.
  void MoveRows(int moved);
  // Ends the dialog with code, also when it was shown without a modal loop.
  void Finish(int code);
  void OnScroll(wxScrollEvent& event);
  void OnPaintPage(wxPaintEvent& event);
  // The rounded frames of the framed edits inside the scrolling area.
  void PaintEditFrames(wxDC& dc) const;
  void OnPaintBand(wxPaintEvent& event);
  void OnCharHook(wxKeyEvent& event);
  // Gives a check box or radio button with its label the kit's regular font and wraps the
  // label to textWidth, narrower by what the desktop's indicator takes beyond the 24 pixels
  // the row keeps for it; answers the wrapped text's height. The indicator is measured in the
  // control's first font: some controls size themselves for a new font only later.
  int WrapRowLabel(wxControl& control, int textWidth) const;

  SettingsApplyTarget& target_;
  LocaleManagerBase::LanguageList languageList_;
  std::wstring currentLocale_;
  bool disableUpdates_;
  bool built_ = false;
  UiTextRegistry textRegistry_;
  SettingsPageGeometry page_;
  std::unique_ptr<SettingsRowStack> rows_;
  std::unique_ptr<SettingsScroll> scroll_;
  std::vector<int> separatorLines_;
  std::vector<UiRect> editFrames_;  // positions before scrolling
  std::vector<wxWindow*> rowWindows_;
  LanguageChoices languages_;
  wxPanel* pagePanel_ = nullptr;
  wxScrollBar* scrollBar_ = nullptr;
  wxChoice* languageCombo_ = nullptr;
  wxCheckBox* updatesBox_ = nullptr;
  UiLinkButton* resetLink_ = nullptr;
  CUiAccentButton* cancelAccentButton_ = nullptr;
  CUiAccentButton* applyAccentButton_ = nullptr;
};

}  // namespace widget_kit
