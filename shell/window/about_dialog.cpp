#include "shell/window/about_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "services/locale_manager.h"
#include "shell/window/language_text.h"

namespace {

constexpr int kProductLine = 10081;
constexpr int kCopyright = 1007;
constexpr int kCopyrightSecond = 1026;
constexpr int kAboutBorder = 12;


}  // namespace

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, Text(L"APP_NAME")) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* product = new wxStaticText(this, kProductLine, Text(L"APP_NAME") + L" " + Text(L"APP_VER"));
  product->SetFont(product->GetFont().Bold());
  column->Add(product, 0, wxALL, kAboutBorder);
  column->Add(new wxStaticText(this, kCopyright, Text(L"MSG_COPYRIGHT")), 0,
              wxLEFT | wxRIGHT, kAboutBorder);
  column->Add(new wxStaticText(this, kCopyrightSecond, Text(L"MSG_COPYRIGHT2")), 0,
              wxLEFT | wxRIGHT, kAboutBorder);
  // The standard OK id lets the dialog's default handling close it.
  column->Add(new wxButton(this, wxID_OK), 0, wxALIGN_RIGHT | wxALL, kAboutBorder);
  SetSizerAndFit(column);
  CentreOnParent();
}
