// The modal rename dialog: the output names' prefix, suffix and letter case; OK writes them
// into theSettings (the main window saves them with its own values).
#pragma once

#include <wx/dialog.h>

#include "shell/picture_pages/rename_dialog_model.h"

class CRenameDialog : public wxDialog {
 public:
  enum Id { kUsePrefix = 1027, kPrefix = 1029, kUseSuffix = 1028, kSuffix = 1030, kCaseLabel = 1031,
            kCase = 1032, kOk = 1, kCancel = 2 };

  explicit CRenameDialog(wxWindow* parent);

 private:
  void CreateControls();
  void EnableEdits();
  void OnOK();

  picture_pages::RenameValues values_;
};
