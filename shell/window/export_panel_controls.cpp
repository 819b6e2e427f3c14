// The export panel's controls: creation, bound texts, enabling and reading the options.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "services/app_settings.h"
#include "services/locale_manager.h"
#include "shell/window/area_tips.h"
#include "shell/window/date_field_keys.h"
#include "shell/window/export_panel.h"
#include "shell/window/folder_tree_images.h"
#include "shell/window/language_text.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"

namespace ids = window_ids;

namespace {

constexpr int kSkipSmallKbDigits = 7;


bool IsChecked(const wxWindow* window) {
  if (const auto* box = dynamic_cast<const wxCheckBox*>(window)) return box->GetValue();
  if (const auto* radio = dynamic_cast<const wxRadioButton*>(window)) return radio->GetValue();
  return false;
}

void SetChecked(wxWindow* window, bool checked) {
  if (auto* box = dynamic_cast<wxCheckBox*>(window)) box->SetValue(checked);
  if (auto* radio = dynamic_cast<wxRadioButton*>(window)) radio->SetValue(checked);
}

}  // namespace

// counter_ and pageSource_ are built on *archive_, and loader_ on pageSource_. Members start in
// declaration order, not in the order of this list, so archive_ must be declared before them, and
// pageSource_ before loader_.
AttachmentExportPanel::AttachmentExportPanel(wxWindow& host, CThumbsListCtrl& list)
    : host_(host),
      list_(list),
      archive_(NewArchive()),
      counter_(*archive_),
      pageSource_(*archive_),
      loader_(pageSource_) {
  // The runner's callbacks capture this and host_, so it is made in the body once every member
  // above exists.
  exportRunner_ = NewExportRunner();
  // End in the tile views reads the folder on to its end, as in the list.
  list_.SetReadToEnd([this](std::function<void()> whenRead) { LoadRestOfFolder(std::move(whenRead)); });
}

AttachmentExportPanel::~AttachmentExportPanel() {
  // Work is stopped first, so nothing still reads the rows or the archive that are released below.
  StopAll();
  list_.SetReadToEnd({});
  list_.ShowRows(0, nullptr);  // the list outlives the rows it asked the panel for
  // The archive is closed last, after every user of it has stopped.
  archive_->Close();
}

// Returns null when the host has no child with that id, so callers check the pointer before using
// it.
wxWindow* AttachmentExportPanel::Control(int id) const { return host_.FindWindow(id); }

// Records the window with its text key so ApplyLanguage can relabel it. Binding the same window
// again replaces its key instead of adding a second entry, so it is never relabelled twice.
void AttachmentExportPanel::Bind(wxWindow* window, const wchar_t* key) {
  for (auto& bound : boundTexts_) {
    if (bound.first == window) {
      bound.second = key;
      window->SetLabel(Text(key));
      return;
    }
  }
  boundTexts_.emplace_back(window, key);
  window->SetLabel(Text(key));
}

// The keys are copied into owned strings for later relabelling. Every bind refills the choice and
// selects entry 0, so any earlier selection is lost.
void AttachmentExportPanel::BindChoice(wxChoice* choice, std::vector<const wchar_t*> keys) {
  std::vector<std::wstring> keyList(keys.begin(), keys.end());
  choice->Clear();
  for (const std::wstring& key : keyList) choice->Append(Text(key));
  choice->SetSelection(0);
  // Rebinding a choice replaces its stored keys rather than adding a duplicate pair.
  for (auto& bound : boundChoices_) {
    if (bound.first == choice) {
      bound.second = std::move(keyList);
      return;
    }
  }
  boundChoices_.emplace_back(choice, std::move(keyList));
}

// Relabels every bound window and refills every bound choice from its keys in the current
// language.
void AttachmentExportPanel::ApplyLanguage() {
  for (const auto& [window, key] : boundTexts_) window->SetLabel(Text(key));
  // The window's own texts name button 1003 for pictures: it opens mailboxes here.
  HidePictureControls();
  for (const auto& [choice, keys] : boundChoices_) {
    // Clear() drops the selection, so the index is saved first. It is restored only if it still
    // exists, for example index 2 of a list that still has 4 entries.
    const int selection = choice->GetSelection();
    choice->Clear();
    for (const std::wstring& key : keys) choice->Append(Text(key));
    if (selection != wxNOT_FOUND && selection < static_cast<int>(choice->GetCount())) {
      choice->SetSelection(selection);
    }
  }
  // The hint is not a bound label, so it is set again by hand.
  if (auto* more = dynamic_cast<wxTextCtrl*>(Control(ids::kExtMore))) more->SetHint(Text(L"PWX_EXT_MORE"));
  UpdateColumnTitles();
  UpdateExportCount();
}

// Hides the host window's controls that this panel does not use. Ids with no window are skipped.
void AttachmentExportPanel::HidePictureControls() {
  for (int id : {ids::kAddFolder, ids::kRemoveSelected, ids::kRemoveAll, ids::kViewThumbnails,
                 ids::kViewIcons, ids::kViewSmallIcons, ids::kViewList, ids::kViewDetails,
                 ids::kPictureArea, ids::kUseFolderStructure}) {
    if (wxWindow* control = Control(id)) control->Hide();
  }
  if (wxWindow* open = Control(ids::kAddFiles)) open->SetLabel(Text(L"PST_OPEN_FILE"));
}

std::unique_ptr<PstArchive> AttachmentExportPanel::NewArchive() {
  auto archive = std::make_unique<PstArchive>();
  // The panel's archives always count attachments.
  archive->countAttachments = true;
  return archive;
}

void AttachmentExportPanel::Create() {
  HidePictureControls();
  // The top is measured only on the first Create, so later calls reuse that first value.
  if (!listTopSaved_) {
    // The view buttons above the list are hidden here: the panel starts where they stood.
    const wxWindow* views = Control(ids::kViewThumbnails);
    listFirstTop_ = views != nullptr ? views->GetPosition().y : list_.GetPosition().y;
    listTopSaved_ = true;
  }
  // The height of 100 only holds until LayoutPanel places the tree.
  tree_ = new wxTreeCtrl(&host_, ids::kFolderTree, wxPoint(5, listFirstTop_),
                         wxSize(splitterX_, 100),
                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT |
                             wxTR_SINGLE | wxBORDER_SUNKEN);
  // The root is hidden (wxTR_HIDE_ROOT), so the folders added under it show as top-level rows.
  tree_->AddRoot(wxString());
  folderImages_ = CreateFolderImageList(tree_);
  // AssignImageList hands ownership to the tree. If no list was made, the tree has no folder
  // icons.
  if (folderImages_ != nullptr) tree_->AssignImageList(folderImages_);
  // The state images draw each row's check box. A click on one arrives as
  // wxEVT_TREE_STATE_IMAGE_CLICK, bound below.
  tree_->AssignStateImageList(CreateCheckBoxImageList(tree_));
  tree_->Bind(wxEVT_TREE_SEL_CHANGED, &AttachmentExportPanel::OnTreeSelChanged, this);
  tree_->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &AttachmentExportPanel::OnTreeStateClick, this);
  tree_->Bind(wxEVT_TREE_ITEM_GETTOOLTIP, &AttachmentExportPanel::OnTreeItemToolTip, this);
  ShowAreaTips(*tree_, [this](std::optional<wxPoint> point) { return FolderRowTip(point); });
  tree_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    FitFolderRows();
    // Skip lets the tree's own size handling run after the rows are fitted.
    event.Skip();
  });
  CreateFilterRow();
  SetupListColumns();
  BindMessageList();
  if (wxWindow* count = Control(ids::kExportCount)) count->Show();
  LayoutPanel();
  ApplyModeToTree();
  UpdateExportCount();
  if (wxWindow* tab = Control(ids::kTab)) tab->Hide();
  // CreateControls returns at once after its first run, so a later Create keeps the existing
  // option controls and their values.
  CreateControls();
  LayoutOptions();
}

void AttachmentExportPanel::CreateFilterRow() {
  // The 7-pixel-wide window is the splitter handle. Its west–east cursor shows that it can be
  // dragged.
  splitterLine_ = new wxWindow(&host_, ids::kSplitter, wxDefaultPosition, wxSize(7, 10),
                               wxBORDER_NONE);
  splitterLine_->SetCursor(wxCursor(wxCURSOR_SIZEWE));
  BindSplitterMouse();
  auto* kindLabel = new wxStaticText(&host_, ids::kSearchLabel, wxString());
  Bind(kindLabel, L"PST_FILTER_LABEL");
  auto* kind = new wxChoice(&host_, ids::kSearchKind);
  BindChoice(kind, {L"PST_FILTER_SUBJECT", L"PST_FILTER_FROM", L"PST_FILTER_TO",
                    L"PST_FILTER_BODY"});
  auto* search = new wxTextCtrl(&host_, ids::kSearchEdit, wxString());
  auto* apply = new wxButton(&host_, ids::kApplyFilter, wxString());
  Bind(apply, L"PST_FILTER_APPLY");
  dateLabel_ = new wxStaticText(&host_, wxID_ANY, wxString());
  Bind(dateLabel_, L"PST_DATE_LABEL");
  auto* preset = new wxChoice(&host_, ids::kDatePreset);
  BindChoice(preset, {L"PST_DATE_PRESET_ALL", L"PST_DATE_PRESET_7D", L"PST_DATE_PRESET_30D",
                      L"PST_DATE_PRESET_YEAR", L"PST_DATE_PRESET_CUSTOM"});
  // wxDP_ALLOWNONE lets a picker hold no date, and both pickers start that way.
  const long pickerStyle = wxDP_DROPDOWN | wxDP_SHOWCENTURY | wxDP_ALLOWNONE;
  auto* from = new wxDatePickerCtrl(&host_, ids::kDateFrom, wxInvalidDateTime,
                                    wxDefaultPosition, wxDefaultSize, pickerStyle);
  toLabel_ = new wxStaticText(&host_, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxALIGN_CENTRE_HORIZONTAL);
  Bind(toLabel_, L"PST_DATE_TO");
  auto* to = new wxDatePickerCtrl(&host_, ids::kDateTo, wxInvalidDateTime, wxDefaultPosition,
                                  wxDefaultSize, pickerStyle);
  from->SetValue(wxInvalidDateTime);
  to->SetValue(wxInvalidDateTime);
  GiveCalendarItsKeys(*from);
  GiveCalendarItsKeys(*to);
  // Stored in row order, and each control gets the host's font.
  filterRow_ = {kindLabel, kind, search, apply, dateLabel_, preset, from, toLabel_, to};
  for (wxWindow* control : filterRow_) control->SetFont(host_.GetFont());
}

void AttachmentExportPanel::CreateControls() {
  // Guard: the controls are created once per panel.
  if (controlsCreated_) return;
  // The option font follows the Start button's font. If that button is missing, or its font is
  // invalid or has zero pixel height, the default GUI font is used.
  wxFont base = Control(ids::kStart) ? Control(ids::kStart)->GetFont() : host_.GetFont();
  if (!base.IsOk() || base.GetPixelSize().GetHeight() == 0) {
    base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  }
  optionFont_ = base;
  optionFont_.SetWeight(wxFONTWEIGHT_NORMAL);

  const bool messagesMode = !IsFoldersMode();
  std::vector<wxWindow*> created;
  // Each helper binds the new control's text and records it in created, so the loop at the end
  // gives every control the option font.
  const auto label = [&](int id, const wchar_t* key) {
    auto* text = new wxStaticText(&host_, id, wxString());
    Bind(text, key);
    created.push_back(text);
    return text;
  };
  const auto radio = [&](int id, const wchar_t* key, long style) {
    auto* button = new wxRadioButton(&host_, id, wxString(), wxDefaultPosition, wxDefaultSize,
                                     style);
    Bind(button, key);
    created.push_back(button);
    return button;
  };
  const auto box = [&](int id, const wchar_t* key, bool checked) {
    auto* check = new wxCheckBox(&host_, id, wxString());
    Bind(check, key);
    check->SetValue(checked);
    created.push_back(check);
    return check;
  };
  const auto choice = [&](int id, std::vector<const wchar_t*> keys) {
    auto* combo = new wxChoice(&host_, id);
    BindChoice(combo, std::move(keys));
    created.push_back(combo);
  };

  label(ids::kOptionsTitle, L"PWX_TITLE");
  // The mode radios reflect the stored setting: folders mode when pstExportMode is 0.
  radio(ids::kModeFolders, L"PWX_MODE_FOLDERS", wxRB_GROUP)->SetValue(!messagesMode);
  radio(ids::kModeMessages, L"PWX_MODE_MESSAGES", 0)->SetValue(messagesMode);
  // These labels have no id (wxID_ANY), so they are kept in optionLabels_ to be reached later.
  optionLabels_[kExtLabel] = label(wxID_ANY, L"PWX_EXT_LABEL");
  // wxRB_GROUP starts a second group, so choosing "all" or "selected" types does not clear the
  // mode radios.
  radio(ids::kExtAll, L"PWX_EXT_ALL", wxRB_GROUP)->SetValue(true);
  radio(ids::kExtSelected, L"PWX_EXT_SELECTED", 0);
  box(ids::kExtPdf, L"PWX_EXT_PDF", false);
  box(ids::kExtDoc, L"PWX_EXT_DOC", false);
  box(ids::kExtXls, L"PWX_EXT_XLS", false);
  box(ids::kExtImg, L"PWX_EXT_IMG", false);
  box(ids::kExtZip, L"PWX_EXT_ZIP", false);
  auto* more = new wxTextCtrl(&host_, ids::kExtMore, wxString());
  // The hint is a placeholder: it is never part of the typed text.
  more->SetHint(Text(L"PWX_EXT_MORE"));
  created.push_back(more);
  optionLabels_[kLayoutLabel] = label(wxID_ANY, L"PWX_LAYOUT_LABEL");
  choice(ids::kLayout, {L"PWX_LAYOUT_TREE", L"PWX_LAYOUT_FLAT"});
  optionLabels_[kNamingLabel] = label(wxID_ANY, L"PWX_NAME_LABEL");
  choice(ids::kNaming, {L"PWX_NAME_ORIG", L"PWX_NAME_DATE"});
  box(ids::kInline, L"PWX_INLINE", false);
  box(ids::kSkipSmall, L"PWX_SKIP_SMALL", true);
  // Defaults to 20. The digits-only validator and the 7-character limit keep the text to at most
  // 9999999.
  auto* kb = new wxTextCtrl(&host_, ids::kSkipSmallKb, L"20", wxDefaultPosition, wxDefaultSize,
                            wxTE_RIGHT, wxTextValidator(wxFILTER_DIGITS));
  kb->SetMaxLength(kSkipSmallKbDigits);
  created.push_back(kb);
  optionLabels_[kKbLabel] = label(wxID_ANY, L"PWX_SKIP_KB");
  box(ids::kDedup, L"PWX_DEDUP", false);
  box(ids::kOverwrite, L"PWX_OVERWRITE", false);
  box(ids::kCsv, L"PWX_CSV", true);
  box(ids::kOnlyWithAttach, L"PWX_ONLY_WITH_ATTACH", true);

  for (wxWindow* control : created) control->SetFont(optionFont_);
  controlsCreated_ = true;
  // Runs after controlsCreated_ is set. With "all" checked, the type boxes and the
  // extra-extensions field start disabled.
  EnableTypeBoxes();
}

// Walks every id from kExtPdf to kExtMore, so those ids must stay consecutive. Ids in that range
// with no window are skipped. The boxes are enabled only while "selected types" is checked.
void AttachmentExportPanel::EnableTypeBoxes() {
  const bool selected = IsChecked(Control(ids::kExtSelected));
  for (int id = ids::kExtPdf; id <= ids::kExtMore; ++id) {
    if (wxWindow* control = Control(id)) control->Enable(selected);
  }
}

void AttachmentExportPanel::EnableControls(bool enable) {
  for (int id : {ids::kModeFolders, ids::kModeMessages, ids::kExtAll, ids::kExtSelected,
                 ids::kExtPdf, ids::kExtDoc, ids::kExtXls, ids::kExtImg, ids::kExtZip,
                 ids::kExtMore, ids::kLayout, ids::kNaming, ids::kInline, ids::kSkipSmall,
                 ids::kDedup, ids::kOverwrite, ids::kCsv, ids::kOnlyWithAttach,
                 ids::kSkipSmallKb, ids::kApplyFilter, ids::kSearchKind, ids::kSearchEdit,
                 ids::kDatePreset, ids::kDateFrom, ids::kDateTo, ids::kAddFiles, ids::kOptions,
                 ids::kDestination, ids::kBrowse}) {
    if (wxWindow* control = Control(id)) control->Enable(enable);
  }
  // Enabling everything would also enable the type boxes under "all", so EnableTypeBoxes puts them
  // back to match the radios.
  if (enable) EnableTypeBoxes();
}

bool AttachmentExportPanel::IsFoldersMode() const {
  // Only 0 means folders mode; any other stored value counts as messages mode.
  return theSettings.Read([](const BatchSettings& s) { return s.pstExportMode; }) == 0;
}

void AttachmentExportPanel::OnModeCommand(int commandId) {
  // Any command id other than kModeMessages selects folders mode (0).
  const int mode = commandId == ids::kModeMessages ? 1 : 0;
  theSettings.Update([mode](BatchSettings& s) { s.pstExportMode = mode; });
  // Both radios are set explicitly, so the display matches the saved mode however the command
  // arrived.
  SetChecked(Control(ids::kModeFolders), mode == 0);
  SetChecked(Control(ids::kModeMessages), mode == 1);
  ApplyModeToTree();
  FitTreeWidth();  // the check boxes move the rows' texts
  UpdateExportCount();
}

// A missing control reads as unchecked, empty text or selection -1. The size limit is passed on as
// raw text.
ExportOptionControls AttachmentExportPanel::ReadControls() const {
  ExportOptionControls values;
  const auto checked = [this](int id) { return IsChecked(Control(id)); };
  const auto text = [this](int id) {
    const auto* edit = dynamic_cast<const wxTextCtrl*>(Control(id));
    return edit ? edit->GetValue().ToStdWstring() : std::wstring();
  };
  const auto selection = [this](int id) {
    const auto* combo = dynamic_cast<const wxChoice*>(Control(id));
    return combo ? combo->GetSelection() : -1;
  };
  values.onlySelectedTypes = checked(ids::kExtSelected);
  values.pdf = checked(ids::kExtPdf);
  values.doc = checked(ids::kExtDoc);
  values.xls = checked(ids::kExtXls);
  values.images = checked(ids::kExtImg);
  values.zip = checked(ids::kExtZip);
  values.otherExtensions = text(ids::kExtMore);
  values.includeInline = checked(ids::kInline);
  values.skipSmall = checked(ids::kSkipSmall);
  values.skipSmallKb = text(ids::kSkipSmallKb);
  values.skipDuplicates = checked(ids::kDedup);
  values.overwrite = checked(ids::kOverwrite);
  values.layoutSelection = selection(ids::kLayout);
  values.namingSelection = selection(ids::kNaming);
  values.writeReport = checked(ids::kCsv);
  return values;
}

PwxExportOptions AttachmentExportPanel::ReadExportOptions() const {
  // Converting the raw values into export options is left to the free function ReadExportOptions.
  return ::ReadExportOptions(ReadControls());
}
