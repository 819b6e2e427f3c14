// The attachment-export panel of the main window: the folder tree, the filter row above
// the message list, the extraction options, and the archive they all work on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/font.h>
#include <wx/window.h>
#include <wx/imaglist.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "mail/archive/pst_archive.h"
#include "shell/window/area_tips.h"
#include "shell/window/attachment_export_job.h"
#include "shell/window/date_range_filter.h"
#include "shell/window/export_options_reader.h"
#include "shell/window/every_message_selection.h"
#include "shell/window/export_options_layout.h"
#include "shell/window/export_panel_layout.h"
#include "shell/window/folder_counter.h"
#include "shell/window/message_columns.h"
#include "shell/window/message_filters.h"
#include "shell/window/message_page_loader.h"
#include "shell/window/message_paging.h"
#include "shell/window/message_selection.h"

class CThumbsListCtrl;
class wxThreadEvent;

// The whole text of a folder's row in the tree, also while the row shows it cut.
wxString WholeFolderRowText(const wxTreeCtrl& tree, const wxTreeItemId& item);
// A folder row's tip: its whole text while the row shows it cut or reaches past the tree's
// edge; none for a row shown whole.
std::optional<wxString> FolderRowTipText(const wxTreeCtrl& tree, const wxTreeItemId& item);

class AttachmentExportPanel {
 public:
  // The panel's controls are children of host, the main window's content; list is the
  // window's message list.
  AttachmentExportPanel(wxWindow& host, CThumbsListCtrl& list);
  ~AttachmentExportPanel();
  AttachmentExportPanel(const AttachmentExportPanel&) = delete;
  AttachmentExportPanel& operator=(const AttachmentExportPanel&) = delete;

  // Controls.
  void Create();
  void CreateControls();
  // Sets every text of the panel again from the language table, keeping the choices.
  void ApplyLanguage();
  void EnableControls(bool enable);
  void EnableTypeBoxes();
  void OnModeCommand(int commandId);
  bool IsFoldersMode() const;
  ExportOptionControls ReadControls() const;
  PwxExportOptions ReadExportOptions() const;

  // Layout.
  void LayoutPanel();
  void LayoutOptions();
  // The least size of the content that shows every control whole: the options' least width
  // and, when they do not fit below the Open row, the height they still need.
  wxSize LeastContentSize() const;
  bool HitSplitter(int x, int y) const;
  void OnSplitterButtonDown(int x);
  void OnSplitterMouseMove(int x);
  void OnSplitterButtonUp();
  void BindSplitterMouse();
  bool IsDraggingSplitter() const { return dragging_; }

  // Archive and folder tree.
  PstArchive& archive() { return *archive_; }
  wxTreeCtrl* tree() { return tree_; }
  // An archive to open a mailbox into while the open one stays in use.
  static std::unique_ptr<PstArchive> NewArchive();
  void Reset();
  // The panel resets and takes the opened archive in place of its own.
  void AdoptArchive(std::unique_ptr<PstArchive> opened);
  // Fills the tree and chooses the first folder with mail.
  void OnArchiveLoaded();
  void ShowArchiveError(const std::string& errorText);
  void StartFolderCounting();
  void StopFolderCounting();
  // After an export: counting starts again when it had been stopped before its end.
  void ResumeFolderCounting();
  void OnFolderCounted(wxThreadEvent& event);
  void ApplyModeToTree();
  // Flips a folder's check box; a folder without one (messages mode) stays as it is.
  void ToggleFolderCheck(const wxTreeItemId& item);
  int64_t CountSelectedMessages() const;
  void UpdateExportCount();
  // Stops every thread of the panel and waits for it; called before the window goes.
  void StopAll();
  int32_t currentFolder() const { return currentFolder_; }

  // Message list.
  static constexpr int kPageTimerMs = 200;
  // Shows or hides the window's busy display with its text.
  using BusyDisplay = std::function<void(bool show, const wxString& text)>;
  void SetBusyDisplay(BusyDisplay busyDisplay);
  void SetupListColumns();
  void FitListColumns();
  // The widths the date, size and attachment columns need and the subject wants.
  FixedColumnWidths ListColumnNeeds() const;
  void UpdateColumnTitles();
  void SelectFolder(int32_t folderIndex);
  void ShowFolder(int32_t folderIndex);
  void RefillList();
  void ApplyFilters();
  void LoadMessagePage(int32_t folderIndex);
  void OnMessagePage(wxThreadEvent& event);
  void OnMessagePagesDone(wxThreadEvent& event);
  void StopMessageLoading();
  void OnPageTimer();
  // Reads the current folder's rows on to its end; whenLoaded (when given) runs once they are
  // all in the list. Nothing happens for a folder read whole.
  void LoadRestOfFolder(std::function<void()> whenLoaded);
  bool IsFolderReadWhole() const;
  void OnDatePresetChanged();
  void OnDateChanged();
  // A date field's text changed: typed, cleared, or set by its calendar.
  void OnDateTextChanged();
  bool GetMessageRow(int32_t cacheIndex, brantic::PstMessageInfo& row) const;
  std::vector<int32_t> GetSelectedRowIndices() const;
  std::vector<int32_t> GetSelectedMessageIndices() const;
  // Ctrl+A: every message of the folder under the filters, also those not read yet, which are
  // read on.
  void SelectEveryMessage();
  bool SelectsEveryMessage() const { return every_.active(); }
  // The list changed a row's mark (row -1: every row's) or its focus by itself.
  void OnListMarkChanged(long row, bool selected);
  void OnListFocusChanged();
  bool IsLoadingMessages() const { return paging_.loading(); }

  // Message preview: the main window shows the pages; the panel asks for them.
  struct PreviewHooks {
    std::function<bool()> ensureHost;  // true when the preview can be shown
    std::function<void(const brantic::PstMessageInfo& row)> request;
    std::function<void()> cancel;        // drops requests without waiting
    std::function<void()> stopAndClear;  // waits for the page writer, deletes the shown page
    std::function<void()> showBlank;
    std::function<void(const wxRect& rect)> moveHost;
  };
  void SetPreviewHooks(PreviewHooks hooks);
  void PreviewSelectedMessage(int32_t cacheIndex);
  // The preview follows the selection: it keeps its message while that stays selected (so
  // that Ctrl+A leaves the clicked row's message in view), else it shows the first selected
  // message, or nothing.
  void PreviewSelection();
  // The message whose page the preview was last asked for; nothing while it is blank.
  std::optional<int32_t> previewedMessage() const { return previewedMessage_; }
  bool WritePreview(const brantic::PstMessageInfo& row, std::filesystem::path& pagePath,
                    std::filesystem::path& folderPath, std::string& errorText);

  // Export job.
  bool StartExport();
  std::filesystem::path GetOutputFolder() const;
  bool BuildAndLaunchJob(const std::filesystem::path& outputFolder);
  void OnExportDone(wxThreadEvent& event);
  // Called after an export's result was shown.
  void SetExportEndedHook(std::function<void()> hook) { exportEnded_ = std::move(hook); }
  // Called with the messages the folders count unreadable once the folders' count has ended.
  void SetCountEndedHook(std::function<void(int64_t unreadable)> hook) { countEnded_ = std::move(hook); }
  // Ends a running export without a box; its late result is dropped.
  void StopExport();
  // The Stop command: the running export ends at its next check, then reports as usual.
  void CancelExport();
  bool IsExporting() const;
  std::vector<int32_t> CheckedFolders() const;

 private:
  // Keys of the option labels that have no id of their own.
  enum OptionLabel { kExtLabel, kLayoutLabel, kNamingLabel, kKbLabel };
  wxWindow* Control(int id) const;
  void Bind(wxWindow* window, const wchar_t* key);
  void BindChoice(wxChoice* choice, std::vector<const wchar_t*> keys);
  void HidePictureControls();
  void CreateFilterRow();
  void PlaceFilterRow(const window_layout::FilterRow& row);
  window_layout::PanelLayoutInput PanelInput() const;
  window_layout::OptionsLayoutInput OptionsInput() const;
  // Moves the Open row up as far as the options below it need.
  void FitOpenRow();

  // The report of a new count run: posts WM_FOLDER_COUNTED under the run's generation, so
  // that reports of a stopped run are dropped.
  FolderCounter::Report NewCountReport();
  void BindMessageList();
  void ShowBusy(bool show);
  void ShowMessageRows(std::vector<int32_t> cacheIndices);
  // Marks the list's rows after its row count grew from oldCount.
  void MarkAddedRows(long oldCount, long markedBefore);
  // The list marks every row but those of messages left out of every message.
  void MarkEveryRow();
  // Whether every message stays selected after the list changed its marks; the count and the
  // preview follow when it ends.
  void CheckEveryMessage();
  // The rows of the current folder not read yet, read at once.
  void ReadFolderToEnd();
  std::vector<long> ListSelectedRows() const;
  void SetSelectedRows(const std::vector<long>& rows);
  // Shows the message's page, or the blank page for nothing.
  void ShowPreviewOf(std::optional<int32_t> cacheIndex);
  MessageFilter ReadFilter() const;
  // The days the two date fields show.
  DateRange ShownDates() const;
  void MergeWaitingPages();
  // Runs the hook of a read to the folder's end once every row is in the list.
  void FinishRestLoad();
  void FillFolderTree();
  // Removes every folder row and the tip the tree showed for one.
  void ClearFolderTree();
  void ExpandAllFolders();
  // The tree asks for the width of its widest row; the panel is laid out again when it changes.
  void FitTreeWidth();
  void UpdateFolderText(int32_t folderIndex);
  void UpdateFolderTexts();
  // A row shows its whole text where it has room, else the text cut to the room it has.
  void FitFolderRow(std::size_t index);
  void FitFolderRows();
  // The tip of the row at a point of the tree, or of the focused row, bound to the row.
  std::optional<AreaTip> FolderRowTip(std::optional<wxPoint> clientPoint) const;
  void OnTreeItemToolTip(wxTreeEvent& event);
  void AutoSelectFirstFolder(bool final);
  // Selects the folder's tree item and shows the folder.
  void ChooseFolder(int32_t folderIndex);
  void OnTreeSelChanged(wxTreeEvent& event);
  void OnTreeStateClick(wxTreeEvent& event);
  bool IsItemChecked(int32_t folderIndex) const;
  int32_t FolderOfItem(const wxTreeItemId& item) const;

  std::unique_ptr<AttachmentExportRunner> NewExportRunner();
  void SetStartButton(bool exporting);
  void WarnBox(const wxString& text, const wxString& title);
  void InfoBox(const wxString& text);

  wxWindow& host_;
  CThumbsListCtrl& list_;
  std::unique_ptr<PstArchive> archive_;
  std::unique_ptr<AttachmentExportRunner> exportRunner_;
  PreviewHooks preview_;
  FolderCounter counter_;
  int countGeneration_ = 0;
  ArchivePageSource pageSource_;
  MessagePageLoader loader_;
  MessagePaging paging_;
  std::vector<int32_t> shownRows_;  // cache indices of the list's rows, in row order
  std::optional<int32_t> previewedMessage_;  // the message last sent to the preview
  bool settingSelection_ = false;
  EveryMessageSelection every_;
  bool listCheckQueued_ = false;
  wxTimer pageTimer_;
  bool restWanted_ = false;  // the current folder is read on to its end
  std::function<void()> restLoaded_;
  BusyDisplay busyDisplay_;
  std::function<void()> exportEnded_;
  std::function<void(int64_t unreadable)> countEnded_;
  bool suppressDateEvents_ = false;
  DateRangeFilter dateFilter_;

  wxTreeCtrl* tree_ = nullptr;
  wxImageList* folderImages_ = nullptr;  // owned by the tree
  wxWindow* splitterLine_ = nullptr;
  std::vector<wxWindow*> filterRow_;  // in the row's order
  wxWindow* dateLabel_ = nullptr;
  wxWindow* toLabel_ = nullptr;
  wxFont optionFont_;
  std::map<int, wxWindow*> optionLabels_;  // labels without their own id, by a local key

  std::vector<std::pair<wxWindow*, std::wstring>> boundTexts_;
  std::vector<std::pair<wxChoice*, std::vector<std::wstring>>> boundChoices_;
  bool controlsCreated_ = false;

  std::vector<wxTreeItemId> folderItems_;
  int32_t currentFolder_ = -1;
  bool autoSelected_ = false;
  bool programmaticSelection_ = false;

  int splitterX_ = 600;
  bool splitterDragged_ = false;
  int optionsOverflow_ = 0;  // what the options still need below the Open row
  bool countWithOptions_ = false;  // the export count stands in the options' title row
  int treeWanted_ = 0;
  int treeLeast_ = 0;
  int listFirstTop_ = 0;
  bool listTopSaved_ = false;
  bool dragging_ = false;
  int dragMouseX_ = 0;
  int dragSplitterX_ = 0;
};
