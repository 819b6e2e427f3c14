// The main window's texts from the language table, and its saved values.
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/menu.h>

#include "platform/registry.h"
#include "services/app_settings.h"
#include "services/locale_manager.h"
#include "shell/window/destination_entries.h"
#include "shell/window/export_panel.h"
#include "shell/window/language_text.h"
#include "shell/window/main_frame.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"

namespace ids = window_ids;

namespace {


// Pairs a command or control id with its language-table key.
struct CommandText {
  int command;
  const wchar_t* key;
};

// Menu items are relabelled by command id. Entries whose item is not found in the bar are skipped.
constexpr CommandText kMenuTexts[] = {
    {ids::kExit, L"MENU_FILE_EXIT"},          {ids::kAddFiles, L"IDC_ADD_FILES"},
    {ids::kAddFolder, L"IDC_ADD_DIR"},        {ids::kRemoveSelected, L"IDC_REMOVE_SEL"},
    {ids::kRemoveAll, L"IDC_REMOVE_ALL"},     {ids::kViewThumbnails, L"IDC_VIEW_THUMB"},
    {ids::kViewIcons, L"IDC_VIEW_LARGE"},     {ids::kViewSmallIcons, L"IDC_VIEW_SMALL"},
    {ids::kViewList, L"IDC_VIEW_LIST"},       {ids::kViewDetails, L"IDC_VIEW_REPORT"},
    {ids::kHelpContents, L"MENU_HELP_CONTACTS"}, {ids::kHelpAbout, L"MENU_HELP_ABOUT"},
    {ids::kCheckUpdates, L"CHECK_NEW_VER"},   {ids::kSendFeedback, L"MENU_HELP_FEEDBACK"},
    {ids::kSendLog, L"MENU_HELP_SENDLOG"}};

// Labels for controls found by id in the content window. Controls that are not present are
// skipped.
constexpr CommandText kControlTexts[] = {
    {ids::kAddFiles, L"IDC_ADD_FILES"},      {ids::kAddFolder, L"IDC_ADD_DIR"},
    {ids::kRemoveSelected, L"IDC_REMOVE_SEL"}, {ids::kRemoveAll, L"IDC_REMOVE_ALL"},
    {ids::kDestinationLabel, L"IDC_STATIC_DEST"}, {ids::kOptions, L"IDC_OPTIONS"},
    {ids::kUseFolderStructure, L"IDC_CHECK_STRUCTURED"},
    {ids::kPreviewLoading, L"PST_LOADING_PREVIEW"}};

// Null when the destination control is missing or is not a combo box.
wxComboBox* DestinationCombo(wxWindow& content) {
  return dynamic_cast<wxComboBox*>(content.FindWindow(ids::kDestination));
}

}  // namespace

// Texts change first and layout follows, because the placed widths depend on the new labels.
void CQuorvaleDlg::ApplyLanguage() {
  SetTitle(Text(L"APP_NAME"));
  LocalizeMenu();
  LocalizeControls();
  // New texts take new widths: everything is placed and painted again at once.
  LayoutControls();
  panel_->LayoutPanel();
  list_->Refresh();
  content_->Refresh();
  RepaintPreview();
}

void CQuorvaleDlg::LocalizeMenu() {
  wxMenuBar* bar = GetMenuBar();
  if (bar == nullptr) return;
  const wchar_t* popupKeys[] = {L"MENU_FILE", L"MENU_VIEW", L"MENU_HELP"};
  // The loop stops at the shorter of the key list and the bar's menus. A bar with two menus gets
  // only the first two keys.
  for (std::size_t i = 0; i < std::size(popupKeys) && i < bar->GetMenuCount(); ++i) {
    bar->SetMenuLabel(i, Text(popupKeys[i]));
  }
  for (const CommandText& item : kMenuTexts) {
    // The FindItem check keeps SetLabel from being called for an item this bar does not have.
    if (bar->FindItem(ids::MenuItemId(item.command)) != nullptr) {
      bar->SetLabel(ids::MenuItemId(item.command), Text(item.key));
    }
  }
  helpCommands_->LocalizeHelpMenu(*bar, true);
  bar->Refresh();
}

void CQuorvaleDlg::LocalizeControls() {
  for (const CommandText& control : kControlTexts) {
    if (wxWindow* window = content_->FindWindow(control.command)) {
      window->SetLabel(Text(control.key));
    }
  }
  // Start keeps saying Stop while an export runs.
  if (wxWindow* start = content_->FindWindow(ids::kStart)) {
    start->SetLabel(Text(panel_->IsExporting() ? L"IDC_STOP" : L"IDC_START"));
  }
  // All entries, the selection index and the typed text are handed to RelabelDestinations together
  // with the new overwrite text. A non-negative selection is restored by index; otherwise the free
  // text is put back.
  if (wxComboBox* combo = DestinationCombo(*content_)) {
    DestinationEntries old;
    for (unsigned i = 0; i < combo->GetCount(); ++i) old.entries.push_back(combo->GetString(i).ToStdWstring());
    old.selection = combo->GetSelection();
    old.text = combo->GetValue().ToStdWstring();
    const DestinationEntries relabelled = RelabelDestinations(old, Text(L"OVERWRITE_DIR"));
    combo->Clear();
    for (const std::wstring& entry : relabelled.entries) combo->Append(entry);
    if (relabelled.selection >= 0) {
      combo->SetSelection(relabelled.selection);
    } else {
      combo->SetValue(relabelled.text);
    }
  }
  auto* tabs = dynamic_cast<wxNotebook*>(content_->FindWindow(ids::kTab));
  // Only the first tab is relabelled, and only when at least one page exists.
  if (tabs != nullptr && tabs->GetPageCount() > 0) tabs->SetPageText(0, Text(L"TAB_CONVERT"));
  panel_->ApplyLanguage();
  // Picture pages come last, after the panel has taken its texts.
  LocalizePicturePages();
}

// Loading runs inside theSettings.Update, so the batch settings are filled under the same update.
// The overwrite text passed in is that of the current language.
void CQuorvaleDlg::LoadDialogSettings() {
  theSettings.Update([this](BatchSettings& batch) {
    ::LoadDialogSettings(platform::CurrentUserRegistry(), Text(L"OVERWRITE_DIR"), dialogValues_,
                         batch);
  });
  LoadPicturePageValues();
  wxComboBox* combo = DestinationCombo(*content_);
  // The last destination is appended and shown only when the combo exists and the value is not
  // empty.
  if (combo == nullptr || dialogValues_.lastDestination.empty()) return;
  combo->Append(dialogValues_.lastDestination);
  combo->SetValue(dialogValues_.lastDestination);
}

void CQuorvaleDlg::SaveDialogSettings() {
  const wxComboBox* combo = DestinationCombo(*content_);
  std::wstring destination = combo != nullptr ? combo->GetValue().ToStdWstring() : L"";
  // The destination is cut before saving: a 6000-unit path is saved as its first 5000 units.
  constexpr std::size_t kMostDestinationUnits = 5000;
  if (destination.size() > kMostDestinationUnits) destination.resize(kMostDestinationUnits);
  // The page values are copied into dialogValues_ first, because the save writes from that struct.
  StorePicturePageValues();
  ::SaveDialogSettings(platform::CurrentUserRegistry(), Text(L"OVERWRITE_DIR"), destination,
                       dialogValues_, theSettings.Snapshot());
}
