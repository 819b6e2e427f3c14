// The export panel's message list: columns, paging through the loader thread, the page
// timer and the filters over the cached rows.
#include <algorithm>
#include <memory>

#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include "platform/heap_release.h"
#include "services/locale_manager.h"
#include "shell/window/export_panel.h"
#include "shell/window/message_columns.h"
#include "shell/window/message_row_text.h"
#include "shell/window/message_selection.h"
#include "shell/window/report_throttle.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "shell/window/worker_events.h"

namespace ids = window_ids;

namespace {

constexpr int kSecondsPerDay = 86400;

struct ColumnSpec {
  const wchar_t* titleKey;
  wxListColumnFormat format;
  int width;
};

constexpr ColumnSpec kColumns[kMessageColumnCount] = {
    {L"PST_COL_SUBJECT", wxLIST_FORMAT_LEFT, 600}, {L"PST_COL_FROM", wxLIST_FORMAT_LEFT, 255},
    {L"PST_COL_TO", wxLIST_FORMAT_LEFT, 255},      {L"PST_COL_DATE", wxLIST_FORMAT_LEFT, 120},
    {L"PST_COL_SIZE", wxLIST_FORMAT_RIGHT, 165},   {L"PWX_COL_ATTACH", wxLIST_FORMAT_RIGHT, 100}};

std::optional<LocalDay> PickerDay(const wxWindow* window) {
  const auto* picker = dynamic_cast<const wxDatePickerCtrl*>(window);
  if (picker == nullptr) return std::nullopt;
  const wxDateTime value = picker->GetValue();
  if (!value.IsValid()) return std::nullopt;
  return LocalDay{value.GetYear(), static_cast<int>(value.GetMonth()) + 1, value.GetDay()};
}

void SetPicker(wxWindow* window, const wxDateTime& value) {
  if (auto* picker = dynamic_cast<wxDatePickerCtrl*>(window)) picker->SetValue(value);
}

}  // namespace

// Rebuilding the columns first empties the list's rows, so callers must show rows again
// afterwards; the widths in kColumns are only starting values that FitListColumns replaces at
// once.
void AttachmentExportPanel::SetupListColumns() {
  list_.RemoveAllFiles();
  list_.DeleteAllColumns();
  for (const ColumnSpec& column : kColumns) {
    list_.AppendColumn(LocaleManager::Instance().GetText(column.titleKey), column.format,
                       column.width);
  }
  list_.SetViewMode(1, false);
  FitListColumns();
}

void AttachmentExportPanel::FitListColumns() {
  // Until SetupListColumns has made all columns, fitting would index missing ones, so it waits.
  if (list_.GetColumnCount() < kMessageColumnCount) return;
  // The vertical scroll bar's room is kept whether it shows or not, so that the columns
  // never need a horizontal one.
  const int width = list_.GetClientSize().GetWidth() -
                    wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &list_) - list_.FromDIP(4);
  // Only a column whose width differs is set, so a fit that changes nothing touches no column.
  const auto widths = FitMessageColumns(width, ListColumnNeeds());
  for (int column = 0; column < kMessageColumnCount; ++column) {
    if (list_.GetColumnWidth(column) != widths[static_cast<std::size_t>(column)]) {
      list_.SetColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    }
  }
}

// Each width is its text's extent plus 16 DIP of padding, except subjectWanted, which is the bare
// width of 40 'x' characters.
FixedColumnWidths AttachmentExportPanel::ListColumnNeeds() const {
  const auto textWidth = [this](const wxString& text) {
    return list_.GetTextExtent(text).GetWidth() + list_.FromDIP(16);
  };
  const auto titleWidth = [&textWidth](int column) {
    return textWidth(LocaleManager::Instance().GetText(kColumns[column].titleKey));
  };
  FixedColumnWidths fixed;
  // The dates as the user's format writes them, and their column title.
  fixed.date = std::max(textWidth(WidestMessageDate()), titleWidth(kColDate));
  // "000.0 KB" stands for the widest size text a row shows; the column takes the wider of it and
  // its title.
  fixed.size = std::max(textWidth(L"000.0 KB"), titleWidth(kColSize));
  fixed.attachments = titleWidth(kColAttachments);
  fixed.subjectWanted = list_.GetTextExtent(wxString(L'x', 40)).GetWidth();
  fixed.subjectTitle = titleWidth(kColSubject);
  fixed.fromTitle = titleWidth(kColFrom);
  fixed.toTitle = titleWidth(kColTo);
  return fixed;
}

// Only the text is masked in, so each column keeps its width and alignment; the count never
// exceeds the columns that exist.
void AttachmentExportPanel::UpdateColumnTitles() {
  const int count = std::min(list_.GetColumnCount(), kMessageColumnCount);
  for (int column = 0; column < count; ++column) {
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    item.SetText(LocaleManager::Instance().GetText(kColumns[column].titleKey));
    list_.SetColumn(column, item);
  }
}

void AttachmentExportPanel::BindMessageList() {
  host_.Bind(wxEVT_THREAD, &AttachmentExportPanel::OnMessagePage, this, ids::WM_MESSAGE_PAGE);
  host_.Bind(wxEVT_THREAD, &AttachmentExportPanel::OnMessagePagesDone, this,
             ids::WM_MESSAGE_PAGES_DONE);
  host_.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ApplyFilters(); }, ids::kApplyFilter);
  host_.Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ApplyFilters(); }, ids::kOnlyWithAttach);
  host_.Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnDatePresetChanged(); }, ids::kDatePreset);
  // Both pickers listen to their text as well as their date change, because an emptied field sends
  // no date change (see OnDateTextChanged).
  for (int id : {ids::kDateFrom, ids::kDateTo}) {
    host_.Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) { OnDateChanged(); }, id);
    host_.Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnDateTextChanged(); }, id);
  }
  pageTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPageTimer(); });
  host_.Bind(wxEVT_THREAD, &AttachmentExportPanel::OnExportDone, this, ids::WM_EXPORT_DONE);
}

void AttachmentExportPanel::SetBusyDisplay(BusyDisplay busyDisplay) {
  busyDisplay_ = std::move(busyDisplay);
}

void AttachmentExportPanel::ShowBusy(bool show) {
  // During an export the bar shows its progress: page loads leave it alone.
  if (!busyDisplay_ || IsExporting()) return;
  busyDisplay_(show, show ? LocaleManager::Instance().GetText(L"PST_LOADING_MESSAGES") : L"");
}

void AttachmentExportPanel::SelectFolder(int32_t folderIndex) {
  // Stopping first abandons the old folder's loader and pending pages before the new folder index
  // is set, so none of them merges into the new list.
  StopMessageLoading();
  autoSelected_ = true;
  currentFolder_ = folderIndex;
  paging_.SetCurrentFolder(folderIndex);
  // Another folder's messages: nothing stays selected and the preview empties.
  every_.End();
  SetSelectedRows({});
  ShowPreviewOf(std::nullopt);
  ShowFolder(folderIndex);
  UpdateExportCount();
}

void AttachmentExportPanel::ShowFolder(int32_t folderIndex) {
  // The list empties first; a negative index leaves it empty, and otherwise the cached rows show
  // at once while further pages load.
  ShowMessageRows({});
  if (folderIndex < 0) return;
  RefillList();
  if (!archive_->IsFolderFullyLoaded(folderIndex)) LoadMessagePage(folderIndex);
}

void AttachmentExportPanel::ShowMessageRows(std::vector<int32_t> cacheIndices) {
  // The selection and the focus stay on their messages, wherever the refill puts them.
  const std::vector<long> selected =
      every_.active() ? std::vector<long>() : CarrySelection(shownRows_, ListSelectedRows(), cacheIndices);
  const std::vector<long> focused =
      CarrySelection(shownRows_, {list_.GetFocusedItem()}, cacheIndices);
  // Clearing before the swap keeps old row numbers from marking unrelated messages in the new
  // rows.
  SetSelectedRows({});
  shownRows_ = std::move(cacheIndices);
  list_.ShowRows(static_cast<long>(shownRows_.size()), [this](long row, long column) {
    // The list asks for text by row and column; a row or cache index out of range yields an empty
    // cell instead of reading past the vectors.
    if (row < 0 || static_cast<std::size_t>(row) >= shownRows_.size()) return wxString();
    const auto cacheIndex = static_cast<std::size_t>(shownRows_[static_cast<std::size_t>(row)]);
    if (cacheIndex >= archive_->messages.size()) return wxString();
    return wxString(MessageColumnText(archive_->messages[cacheIndex], static_cast<int>(column)));
  });
  if (every_.active()) {
    MarkEveryRow();
  } else {
    SetSelectedRows(selected);
  }
  if (!focused.empty()) {
    // Only the first carried focus row is used, since the list has a single focus.
    list_.SetItemState(focused.front(), wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
  } else if (!shownRows_.empty()) {
    // The focus mark starts on the first row, which the first Down then selects.
    list_.SetItemState(0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
  }
  PreviewSelection();
}

DateRange AttachmentExportPanel::ShownDates() const {
  // A picker whose date is unset, or a control that is not a date picker, gives no day, leaving
  // that end of the range open.
  return {PickerDay(Control(ids::kDateFrom)), PickerDay(Control(ids::kDateTo))};
}

MessageFilter AttachmentExportPanel::ReadFilter() const {
  MessageFilter filter;
  // The pickers' days pass through dateFilter_ first, which decides whether they filter at all.
  const DateRange dates = dateFilter_.Filtering(ShownDates());
  filter.from = dates.from;
  filter.to = dates.to;
  // Each missing control leaves its part of the filter at the MessageFilter default.
  if (const auto* box = dynamic_cast<const wxCheckBox*>(Control(ids::kOnlyWithAttach))) {
    filter.onlyWithAttachments = box->GetValue();
  }
  if (const auto* edit = dynamic_cast<const wxTextCtrl*>(Control(ids::kSearchEdit))) {
    filter.searchText = edit->GetValue().ToStdWstring();
  }
  if (const auto* kind = dynamic_cast<const wxChoice*>(Control(ids::kSearchKind))) {
    filter.searchKind = SearchKindOfSelection(kind->GetSelection());
  }
  return filter;
}

void AttachmentExportPanel::RefillList() {
  const MessageFilter read = ReadFilter();
  // The range in use is recorded before the refill so that later NeedsRefill calls compare the
  // pickers against what was applied.
  dateFilter_.Applied({read.from, read.to});
  if (currentFolder_ < 0) {
    ShowMessageRows({});
    return;
  }
  const MessageRowFilter filter(read);
  std::vector<int32_t> passing;
  // Cache indices past the end of messages are skipped rather than shown.
  for (int32_t cacheIndex : archive_->GetFolderMessageIndices(currentFolder_)) {
    const auto index = static_cast<std::size_t>(cacheIndex);
    if (index < archive_->messages.size() && filter.Passes(archive_->messages[index])) {
      passing.push_back(cacheIndex);
    }
  }
  ShowMessageRows(std::move(passing));
  // Columns are refitted after the rows change, since the date column's need comes from the
  // message dates.
  FitListColumns();
}

void AttachmentExportPanel::ApplyFilters() {
  RefillList();
  UpdateExportCount();
}

void AttachmentExportPanel::LoadMessagePage(int32_t folderIndex) {
  // Abandoning before BeginLoad means a new generation never runs alongside an older one.
  loader_.Abandon();  // a run still held belongs to an older generation
  const int32_t generation = paging_.BeginLoad();
  // The load starts after the rows already cached for the folder, so each page continues where the
  // last stopped.
  const int32_t start = archive_->GetLoadedMessageCount(folderIndex);
  ShowBusy(true);
  wxEvtHandler* window = &host_;
  // A run to the folder's end reads pages faster than the window could take each one.
  auto pages = std::make_shared<ReportThrottle<MessagePage>>(
      [window](MessagePage page) {
        // The event owns the page through a pointer: the event's payload is copied in and out.
        PostWorkerEvent(window, ids::WM_MESSAGE_PAGE, 0, std::make_shared<MessagePage>(std::move(page)));
      },
      &AppendMessagePage);
  const bool started = loader_.Start(
      generation, folderIndex, start, [pages](MessagePage page) { pages->Offer(std::move(page)); },
      [window, pages](int32_t done) {
        pages->Flush();
        PostWorkerEvent(window, ids::WM_MESSAGE_PAGES_DONE, done);
      },
      restWanted_ ? MessagePageLoader::kToFolderEnd : MessagePageLoader::kPageItems);
  // If the loader cannot start, the folder is read whole on this thread: the generation is closed,
  // all messages are loaded, the list is refilled and any waiting rest-load callback runs.
  if (started) return;
  paging_.FinishLoad(generation);
  std::string errorText;
  archive_->LoadAllFolderMessages(folderIndex, errorText);
  RefillList();
  ShowBusy(false);
  FinishRestLoad();
}

void AttachmentExportPanel::OnMessagePage(wxThreadEvent& event) {
  // A page arrives as a shared pointer; an empty one is skipped, though waiting pages are still
  // merged.
  if (const auto page = event.GetPayload<std::shared_ptr<MessagePage>>()) paging_.Receive(std::move(*page));
  MergeWaitingPages();
}

void AttachmentExportPanel::MergeWaitingPages() {
  // The filter is read once for all pages merged in this pass.
  const MessageRowFilter filter(ReadFilter());
  bool changed = false;
  paging_.MergeWaiting(
      [this](MessagePage& page) {
        // The first callback appends a page to the archive; the second then gets the cache range
        // base..base+rowCount it filled and adds its passing indices to shownRows_, clamped to the
        // cache size.
        return archive_->TryAppendMessagePage(page.folderIndex, page.rows, page.nextIndex);
      },
      [&](const MessagePage&, int32_t base, std::size_t rowCount) {
        const std::size_t end = std::min(archive_->messages.size(), static_cast<std::size_t>(base) + rowCount);
        for (auto index = static_cast<std::size_t>(base); index < end; ++index) {
          if (filter.Passes(archive_->messages[index])) shownRows_.push_back(static_cast<int32_t>(index));
        }
        changed = true;
      });
  if (!changed) return;
  // The old row and selection counts are taken before the item count grows, for MarkAddedRows to
  // tell the new rows from the old.
  const long oldCount = list_.GetItemCount();
  const long markedBefore = list_.GetSelectedItemCount();
  list_.SetItemCount(static_cast<long>(shownRows_.size()));
  MarkAddedRows(oldCount, markedBefore);
  list_.Refresh();
  UpdateExportCount();
  // A merge may be the last page of a rest load, so its callback is given the chance to run.
  FinishRestLoad();
}

void AttachmentExportPanel::OnMessagePagesDone(wxThreadEvent& event) {
  // A done event of an older generation is ignored; only the current run's thread is joined.
  if (!paging_.FinishLoad(event.GetInt())) return;
  loader_.Join();
  ShowBusy(false);
  FitListColumns();
  FinishRestLoad();
}

bool AttachmentExportPanel::IsFolderReadWhole() const {
  return currentFolder_ < 0 || archive_->IsFolderFullyLoaded(currentFolder_);
}

void AttachmentExportPanel::LoadRestOfFolder(std::function<void()> whenLoaded) {
  // A folder already read whole, or no folder, needs nothing; an empty whenLoaded keeps a callback
  // already waiting.
  if (IsFolderReadWhole()) return;
  restWanted_ = true;
  if (whenLoaded) restLoaded_ = std::move(whenLoaded);
  // A page load under way goes on; the page timer then reads the rest.
  if (!paging_.loading() && !paging_.HasWaitingPages()) LoadMessagePage(currentFolder_);
}

void AttachmentExportPanel::FinishRestLoad() {
  // The callback waits until the folder is whole and no load or page is pending.
  if (!IsFolderReadWhole() || paging_.loading() || paging_.HasWaitingPages()) return;
  // The pages of a folder read to its end are in the cache now: what carried them is given
  // back.
  if (restWanted_) platform::ReleaseFreeHeap();
  restWanted_ = false;
  if (!restLoaded_) return;
  // The callback is moved out and the member cleared before it runs, so it can ask for another
  // rest load without being overwritten or called twice.
  const std::function<void()> whenLoaded = std::move(restLoaded_);
  restLoaded_ = nullptr;
  whenLoaded();
}

void AttachmentExportPanel::StopMessageLoading() {
  // Given up, not waited for: a run held up behind an export must not stop the window.
  restWanted_ = false;
  restLoaded_ = nullptr;
  loader_.Abandon();
  // StopLoad reports whether a page load was running, which decides whether the busy display is
  // taken down below.
  const bool wasLoading = paging_.StopLoad();
  // The archive's folder cursor is released with the loading it served.
  archive_->TryReleaseFolderCursor();
  // The busy display belongs to whoever showed it when no page load was running.
  if (wasLoading) ShowBusy(false);
}

void AttachmentExportPanel::OnPageTimer() {
  // Waiting pages are merged on every tick; a new load starts only when none is running or waiting
  // and the folder is not whole.
  MergeWaitingPages();
  if (currentFolder_ < 0 || paging_.loading() || paging_.HasWaitingPages() ||
      archive_->IsFolderFullyLoaded(currentFolder_)) {
    return;
  }
  if (restWanted_) {
    LoadMessagePage(currentFolder_);
    return;
  }
  const long count = list_.GetItemCount();
  const long perPage = list_.GetCountPerPage();
  const long top = count > 0 ? list_.GetTopItem() : 0;
  // Example for the last row: 200 rows, 30 per page, top 170 gives 170 + 30 >= 200, so once the
  // rest is read the view scrolls to the new last row; with 30 rows or fewer on a 30-row page it
  // never does.
  if (!MessagePaging::NearEnd(top, perPage, count)) return;
  // Scrolled to the last row read: the view follows to the folder's end, as End does.
  const bool atLastRow = count > perPage && top + perPage >= count;
  LoadRestOfFolder(atLastRow ? std::function<void()>([this] {
    if (list_.GetItemCount() > 0) list_.EnsureVisible(list_.GetItemCount() - 1);
  })
                             : std::function<void()>());
}

void AttachmentExportPanel::OnDatePresetChanged() {
  const auto* preset = dynamic_cast<const wxChoice*>(Control(ids::kDatePreset));
  const int selection = preset != nullptr ? preset->GetSelection() : wxNOT_FOUND;
  // Selection 4 is the one OnDateChanged sets for a hand-chosen range, so choosing it leaves the
  // pickers as they are.
  if (selection == wxNOT_FOUND || selection == 4) return;
  const wxDateTime now = wxDateTime::Now();
  wxDateTime from = wxInvalidDateTime;
  wxDateTime to = wxInvalidDateTime;
  // Selection 0 clears both pickers; 1 and 2 reach back 6 and 29 days from now, so both ends are
  // counted; 3 runs from 1 January of this year; all three end now.
  if (selection != 0) {
    to = now;
    if (selection == 1) from = now - wxTimeSpan::Seconds(6L * kSecondsPerDay);
    if (selection == 2) from = now - wxTimeSpan::Seconds(29L * kSecondsPerDay);
    if (selection == 3) {
      from = now;
      from.SetMonth(wxDateTime::Jan);
      from.SetDay(1);
    }
  }
  // While the pickers are set, their own change events must not switch the preset to 4 or refill
  // the list; one ApplyFilters follows instead.
  suppressDateEvents_ = true;
  SetPicker(Control(ids::kDateFrom), from);
  SetPicker(Control(ids::kDateTo), to);
  suppressDateEvents_ = false;
  ApplyFilters();
}

void AttachmentExportPanel::OnDateTextChanged() {
  // A text that names no day sends no date change: a field emptied by hand is caught here.
  if (!suppressDateEvents_ && dateFilter_.NeedsRefill(ShownDates())) OnDateChanged();
}

void AttachmentExportPanel::OnDateChanged() {
  if (suppressDateEvents_) return;
  // Any date set by hand makes the preset show selection 4.
  if (auto* preset = dynamic_cast<wxChoice*>(Control(ids::kDatePreset));
      preset != nullptr && preset->GetSelection() != 4) {
    preset->SetSelection(4);
  }
  // A day chosen in the calendar reaches here twice: as the field's new text and as the
  // picker's change.
  if (dateFilter_.NeedsRefill(ShownDates())) ApplyFilters();
}

bool AttachmentExportPanel::GetMessageRow(int32_t cacheIndex, brantic::PstMessageInfo& row) const {
  // Out of range, false comes back and row is left as it was.
  if (cacheIndex < 0 || static_cast<std::size_t>(cacheIndex) >= archive_->messages.size()) {
    return false;
  }
  row = archive_->messages[static_cast<std::size_t>(cacheIndex)];
  return true;
}
