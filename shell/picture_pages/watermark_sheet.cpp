/*
 * Builds a two-page sheet over one book control and runs it modally under RunWithSettingsRestored.
 * Both pages are created with the picture path but stay unfilled until InitialiseOnce is called.
 * The page-changed handler calls it for each page as it is selected, and InitPages calls it
 * directly for the first page shown.
 */
#include "shell/picture_pages/watermark_sheet.h"

#include <wx/bookctrl.h>
#include <wx/sizer.h>

#include "services/app_settings.h"
#include "shell/picture_pages/page_texts.h"
#include "shell/picture_pages/watermark_page.h"
#include "shell/picture_pages/watermark_session.h"

CWatermarkDlg::CWatermarkDlg(const wxString& caption, wxWindow* parent,
                             std::filesystem::path currentPicture, int firstPage)
    : wxPropertySheetDialog(parent, wxID_ANY, caption) {
  InitPages(currentPicture, firstPage);
}

void CWatermarkDlg::InitPages(const std::filesystem::path& currentPicture, int firstPage) {
  CreateButtons(wxOK | wxCANCEL);
  wxBookCtrlBase* book = GetBookCtrl();
  textPage_ = new CWatermarkPage(book, true, currentPicture);
  logoPage_ = new CWatermarkPage(book, false, currentPicture);
  book->AddPage(textPage_, PageText(L"TEXT_WATERMARK"));
  book->AddPage(logoPage_, PageText(L"LOGO_IMAGE"));
  if (wxWindow* cancel = FindWindow(wxID_CANCEL)) cancel->SetLabel(PageText(L"IDCANCEL"));
  // A page is set up when it is first shown.
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [book](wxBookCtrlEvent& event) {
    if (auto* page = dynamic_cast<CWatermarkPage*>(book->GetPage(event.GetSelection()))) {
      page->InitialiseOnce();
    }
    // Skip passes the change on to the book's other handlers.
    event.Skip();
  });
  // Any firstPage other than 1 selects the text page, so 2 gives page 0. Selecting the page that
  // is already selected changes nothing, so the shown page is initialised directly; InitialiseOnce
  // does its work only once even if the event also arrives.
  book->SetSelection(firstPage == 1 ? 1 : 0);
  (firstPage == 1 ? logoPage_ : textPage_)->InitialiseOnce();
  LayoutDialog();
}

void RunWatermarkSheet(wxWindow* parent, const std::filesystem::path& currentPicture) {
  picture_pages::RunWithSettingsRestored(theSettings, [&] {
    CWatermarkDlg sheet(PageText(L"WATERMARS"), parent, currentPicture);
    // Only this OK result keeps the edits; any other end restores the snapshot.
    return sheet.ShowModal() == wxID_OK;
  });
}
