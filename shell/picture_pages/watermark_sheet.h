// The watermark sheet: the text page and the logo page, each set up when first shown. The
// pages change theSettings while the sheet runs; OK keeps the changes, nothing is saved.
#pragma once

#include <filesystem>

#include <wx/propdlg.h>

class CWatermarkPage;

class CWatermarkDlg : public wxPropertySheetDialog {
 public:
  // currentPicture: the main window's current picture, shown in the pages' previews.
  CWatermarkDlg(const wxString& caption, wxWindow* parent, std::filesystem::path currentPicture,
                int firstPage = 0);

  CWatermarkPage& textPage() { return *textPage_; }
  CWatermarkPage& logoPage() { return *logoPage_; }

 private:
  void InitPages(const std::filesystem::path& currentPicture, int firstPage);

  CWatermarkPage* textPage_ = nullptr;
  CWatermarkPage* logoPage_ = nullptr;
};

// Runs the sheet modally on theSettings; any end but OK puts every setting back as it was.
void RunWatermarkSheet(wxWindow* parent, const std::filesystem::path& currentPicture);
