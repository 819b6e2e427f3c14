// The modal Options dialog: codec options, output resolution, interpolation and the
// interface language; OK stores them into theSettings, switches the language and saves.
#pragma once

#include <functional>

#include <wx/dialog.h>

#include "shell/picture_pages/options_dialog_model.h"

class wxChoice;
class wxSizer;
class wxSlider;
class wxTextCtrl;

class COptionsDlg : public wxDialog {
 public:
  // Control ids of the dialog.
  enum Id {
    kLanguageLabel = 1027, kLanguage = 1026, kInterpolationLabel = 1025, kInterpolation = 1024,
    kXDpiLabel = 1070, kXDpi = 1069, kYDpiLabel = 1071, kYDpi = 1072, kJpegGroup = 1060,
    kQualityLabel = 1068, kQuality = 1046, kQualitySlider = 1047, kBaseline = 1048,
    kProgressive = 1049, kOptimize = 1051, kTiffGroup = 1059, kTiff = 1028, kGifGroup = 1067,
    kGifLzw = 1061, kGifNone = 1062, kGifRle = 1063, kPngGroup = 1066, kPngPlain = 1064,
    kPngInterlaced = 1065, kOk = 1, kCancel = 2,
  };

  // reapplyTexts re-localises the main window after a language change.
  COptionsDlg(wxWindow* parent, std::function<void()> reapplyTexts);

 private:
  void CreateControls();
  wxSizer* CreateGeneralColumn();
  wxSizer* CreateJpegGroup();
  wxSizer* CreateGifAndPngGroups();
  // The languages' names, each no wider than width: a longer one shortened with an ellipsis,
  // so that the list is never wider than the column's other lists.
  void FillLanguageList(wxChoice& list, int width);
  // The chosen language's whole name as the list's tip when the list shows it shortened.
  void ShowWholeLanguageName();
  void ShowValues();
  // Places the controls at no less than their least sizes.
  void LayoutWhole();
  void OnQualitySlider();
  void OnOK();
  // The number in the edit when it lies in its range; else the range message, focus on it.
  bool ReadNumber(int id, unsigned& value);

  std::function<void()> reapplyTexts_;
  picture_pages::OptionsValues values_;
  picture_pages::LanguageChoices languages_;
};
