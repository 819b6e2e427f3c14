// The Convert page: the mail-export format and output choices, written into theSettings
// and saved at once; the attachment-export panel is told after each change.
#pragma once

#include <functional>

#include <wx/panel.h>

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticBox;

class CPageConvert : public wxPanel {
 public:
  // mailOptionsApplied: the main window's panel applies the mode to its tree and recounts.
  CPageConvert(wxWindow* parent, std::function<void()> mailOptionsApplied);

  // The format list's entries and selection, and the Output group's texts.
  void ApplyTexts();
  void Relocalize();
  void ApplyMailOptions();

 private:
  void LayoutOutput();

  std::function<void()> mailOptionsApplied_;
  wxChoice* format_ = nullptr;
  wxStaticBox* outputGroup_ = nullptr;
  wxRadioButton* eachMail_ = nullptr;
  wxRadioButton* combine_ = nullptr;
  wxCheckBox* includeImages_ = nullptr;
  wxCheckBox* mergeSingle_ = nullptr;
  wxCheckBox* pageBreak_ = nullptr;
};
