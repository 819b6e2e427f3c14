#include "mail/export/attachment_export.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "mail/export/attachment_report_csv.h"
#include "mail/log/engine_error.h"
#include "mail/export/export_layout.h"
#include "mail/export/export_names.h"
#include "mail/export/fnv1a64.h"
#include "mail/log/pst_log.h"
#include "mail/export/export_destination.h"
#include "mail/export/export_write_errors.h"
#include "mail/export/file_write_queue.h"
#include "mail/export/pieced_write.h"
#include "platform/output_folder.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using brantic::PstMessageInfo;
using brantic::PwxAttachment;
using brantic::PwxMsgAction;

namespace {

constexpr uint32_t kBytesPerKb = 1024;
// Room set aside for the report at the start, so that it can still be written when the
// attachments fill the disk.
constexpr std::size_t kReportReserveBytes = std::size_t{256} << 10;
// Final rows go to the report's temporary file whenever this much of them has gathered, so
// the report is never held whole.
constexpr std::size_t kReportFlushBytes = std::size_t{64} << 10;
// Attachments larger than this are streamed to their file in pieces (SubmitInPieces), so an
// export holds at most this much of one attachment and the write queue's bound.
constexpr uint64_t kStreamAbove = uint64_t{8} << 20;

// The first of the inline, extension and size rules that skips the attachment.
std::optional<AttachmentStatus> FindSkipRule(const PwxAttachment& attachment,
                                             std::wstring_view name,
                                             const PwxExportOptions& options) {
  if (attachment.isInline && !options.includeInline) return AttachmentStatus::SkippedInline;
  if (options.filterByExtension) {
    const std::wstring extension = GetExtensionLower(name);
    const auto& accepted = options.extensions;
    if (std::find(accepted.begin(), accepted.end(), extension) == accepted.end()) {
      return AttachmentStatus::SkippedExt;
    }
  }
  const uint32_t threshold = static_cast<uint32_t>(options.skipSmallKb) * kBytesPerKb;
  if (options.skipSmall && attachment.DataSize() < threshold)
    return AttachmentStatus::SkippedSmall;
  return std::nullopt;
}

// Why nothing was written when no folder or file failed: attachments skipped as smaller than
// the size rule allows are named, since that rule is easily forgotten.
std::string NothingExtractedText(int32_t skippedSmall, int32_t skipSmallKb) {
  if (skippedSmall == 0) return "No attachments extracted.";
  return "No attachments extracted: " + std::to_string(skippedSmall) +
         (skippedSmall == 1 ? " attachment was" : " attachments were") + " skipped as smaller than " +
         std::to_string(skipSmallKb) + " KB (Skip small files).";
}

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

// The state of one export call, shared by the folder walk's two callbacks.
class AttachmentExport {
 public:
  AttachmentExport(PstArchive& archive, const fs::path& destination,
                   const PwxExportOptions& options, int32_t* writtenCount, int32_t* damagedCount)
      : archive_(archive),
        destination_(destination,
                     options.writeReport ? std::string(kAttachmentReportFileName) : std::string()),
        options_(options),
        writtenCount_(writtenCount),
        damagedCount_(damagedCount) {}

  bool Run(const std::vector<PwxFolderSelection>& selections);

 private:
  bool IsValidFolder(int32_t folderIndex) const {
    return folderIndex >= 0 && static_cast<std::size_t>(folderIndex) < archive_.folders.size();
  }
  bool CancelRequested() const {
    return options_.cancelFlag != nullptr && options_.cancelFlag->load();
  }
  // Cancelled, or stopped by a write error.
  bool Ending() {
    if (CancelRequested()) cancelled_ = true;
    return cancelled_ || writeErrors_.stopped();
  }
  int32_t ComputeTotal(const std::vector<PwxFolderSelection>& selections) const;
  void ExportFolder(const PwxFolderSelection& selection);
  PwxMsgAction OnExportMessage(const PstMessageInfo& message);
  void OnExportAttachment(PwxAttachment& attachment);
  // One report row. A row whose file is still being written waits, and the rows after it
  // wait behind it, so the report keeps the order in which attachments were met.
  struct PendingRow {
    std::string folder;
    std::string subject;
    std::string date;
    std::string attachment;
    uint64_t size = 0;
    AttachmentStatus status = AttachmentStatus::Extracted;  // the status once written
    std::string output;
    bool awaitingWrite = false;
    uint64_t hash = 0;  // of the data, when duplicates are skipped
  };

  void WriteAttachment(PwxAttachment& attachment, std::wstring_view name, uint64_t hash,
                       PendingRow& row);
  // Takes the outcomes of finished writes (all of them, waiting, with waitForAll) and
  // moves the rows that no longer wait into the report.
  void CollectWrites(bool waitForAll);
  void FinishWrite(PendingRow& row, const std::error_code& error);
  void WriteReport();
  // Appends the rows gathered so far to the report's temporary file, with room set aside
  // again beyond them; a report that cannot be written there is given up.
  void StreamReport();
  bool Finish();
  PendingRow MakeRow(std::string_view attachmentName, uint64_t size, AttachmentStatus status);
  void AddReportRow(PendingRow row);
  void FlushReadyRows();

  PstArchive& archive_;
  ExportDestination destination_;  // the report's name is never an attachment's
  const PwxExportOptions& options_;
  int32_t* const writtenCount_;
  int32_t* const damagedCount_;

  int32_t written_ = 0;
  int32_t damaged_ = 0;  // messages whose attachments were lost, all or some, to damage
  int32_t skippedSmall_ = 0;
  bool cancelled_ = false;
  int32_t foldersDone_ = 0;
  int32_t total_ = 0;
  int32_t visited_ = 0;
  std::string lastFolderError_;
  ExportWriteErrors writeErrors_;
  std::string report_;  // the rows not yet in reportFile_
  platform::AsideFile reportFile_;
  std::size_t reportStreamed_ = 0;  // bytes of the report in reportFile_
  bool reportLost_ = false;
  std::unordered_set<uint64_t> writtenHashes_;  // data of every file written so far
  std::unordered_multiset<uint64_t> pendingHashes_;  // data of the files being written
  std::deque<PendingRow> rows_;
  FileWriteQueue writes_;

  // The current folder.
  std::unordered_set<int32_t> selectedMessages_;
  bool hasSelectionList_ = false;
  std::string folderPath_;
  fs::path messageFolder_;  // below the destination

  // The current message.
  std::string dateText_;
  std::wstring sanitizedSubject_;
  std::string subject_;
  int32_t ordinal_ = 0;
};

bool AttachmentExport::Run(const std::vector<PwxFolderSelection>& selections) {
  if (destination_.RootError()) {
    SetLastEngineError(destination_.RootErrorText());
    return false;
  }
  total_ = ComputeTotal(selections);
  PstLog("pwx_start", destination_.root().c_str());
  PstLog("folders", std::to_string(selections.size()).c_str());
  if (options_.writeReport) {
    report_ = StartAttachmentReport();
    std::error_code ignored;  // tried again at the end
    reportFile_ = destination_.CreateReplacing(std::string(kAttachmentReportFileName), ignored);
    reportFile_.Reserve(kReportReserveBytes);
  }

  for (const PwxFolderSelection& selection : selections) {
    if (Ending()) break;
    if (!IsValidFolder(selection.folderIndex)) continue;
    ExportFolder(selection);
    ++foldersDone_;
    if (Ending()) break;
  }
  CollectWrites(true);
  return Finish();
}

bool AttachmentExport::Finish() {
  if (cancelled_) PstLog("pwx_cancel", ("written=" + std::to_string(written_)).c_str());
  if (writeErrors_.stopped()) PstLog("pwx_stop", writeErrors_.stopText().c_str());
  if (damaged_ > 0) PstLog("pwx_damaged", ("messages=" + std::to_string(damaged_)).c_str());
  if (damagedCount_ != nullptr) *damagedCount_ = damaged_;
  if (options_.progress != nullptr && !cancelled_ && !writeErrors_.stopped())
    options_.progress(options_.progressUser, total_, total_);
  if (options_.writeReport) WriteReport();
  PstLog(
      "pwx_done",
      ("written=" + std::to_string(written_) + " folders=" + std::to_string(foldersDone_)).c_str());
  if (writeErrors_.stopped()) {
    SetLastEngineError(writeErrors_.stopText());
    return false;
  }
  if (written_ > 0) return true;
  const std::string& reason = lastFolderError_.empty() ? writeErrors_.lastText() : lastFolderError_;
  SetLastEngineError(reason.empty() ? NothingExtractedText(skippedSmall_, options_.skipSmallKb) : reason);
  return false;
}

void AttachmentExport::StreamReport() {
  if (!reportFile_.IsOpen()) return;
  const std::error_code error = reportFile_.Write(report_);
  if (error) {
    reportFile_.Abandon();
    reportLost_ = true;
    report_.clear();
    // A report lost to a full disk stops the export; other report failures are not reported.
    if (ExportWriteErrors::StopsExport(error)) {
      writeErrors_.Note(AttachmentReportPath(destination_.root()).string(), error);
    }
    return;
  }
  reportStreamed_ += report_.size();
  report_.clear();
  reportFile_.Reserve(reportStreamed_ + kReportReserveBytes);
}

void AttachmentExport::WriteReport() {
  const std::string path = AttachmentReportPath(destination_.root()).string();
  if (reportLost_) {
    PstLog("pwx_csv_lost", path.c_str());
    return;
  }
  if (writeErrors_.stopped()) AppendIncompleteRow(report_, writeErrors_.stopText(), writeErrors_.stopPath());
  std::error_code error;
  if (reportFile_.IsOpen()) {
    error = reportFile_.Write(report_);
    if (!error) error = reportFile_.Commit();
  } else {
    error = destination_.ReplaceFile(std::string(kAttachmentReportFileName), report_);
  }
  // A report lost to a full disk stops the export; other report failures are not reported.
  if (error && ExportWriteErrors::StopsExport(error)) writeErrors_.Note(path, error);
  PstLog("pwx_csv", path.c_str());
}

int32_t AttachmentExport::ComputeTotal(const std::vector<PwxFolderSelection>& selections) const {
  int64_t total = 0;
  for (const PwxFolderSelection& selection : selections) {
    if (!selection.messageIndices.empty()) {
      total += static_cast<int64_t>(selection.messageIndices.size());
    } else if (IsValidFolder(selection.folderIndex)) {
      total += std::max(archive_.folders[selection.folderIndex].messageCount.load(), 0);
    }
  }
  return ClampToInt32(total >= 1 ? total : static_cast<int64_t>(selections.size()));
}

void AttachmentExport::ExportFolder(const PwxFolderSelection& selection) {
  const PstFolderInfo& folder = archive_.folders[selection.folderIndex];
  selectedMessages_ = {selection.messageIndices.begin(), selection.messageIndices.end()};
  hasSelectionList_ = !selection.messageIndices.empty();
  const int32_t count = hasSelectionList_
                            ? ClampToInt32(static_cast<int64_t>(selection.messageIndices.size()))
                            : std::max(folder.messageCount.load(), 0);
  const std::string folderIndexText = std::to_string(selection.folderIndex);
  PstLog("pwx_folder_start", (folderIndexText + " " + std::to_string(count)).c_str());
  folderPath_ = platform::WideToUtf8(folder.path);
  messageFolder_ = options_.folderTree ? BuildFolderLayoutPath(folder.path) : fs::path();

  // Explicitly chosen messages are always opened: a contents table may mislabel one.
  const auto listedNonMail = hasSelectionList_ ? PstArchive::ListedNonMail::kOpen
                                               : PstArchive::ListedNonMail::kPassOver;
  std::string error;
  const bool walked = archive_.ForEachFolderMessage(
      selection.folderIndex,
      [this](const PstMessageInfo& message) { return OnExportMessage(message); },
      [this](PwxAttachment& attachment) {
        OnExportAttachment(attachment);
        writes_.GiveBack(std::move(attachment.data));  // unless it went to the write queue
      },
      error, listedNonMail, kStreamAbove, [this](uint64_t size) { return writes_.TakeBuffer(size); });
  if (!walked && !error.empty()) {
    lastFolderError_ = error;
    PstLog("pwx_folder_fail", (folderIndexText + " " + error).c_str());
  }
}

PwxMsgAction AttachmentExport::OnExportMessage(const PstMessageInfo& message) {
  if (Ending()) return PwxMsgAction::Stop;
  if (hasSelectionList_ && selectedMessages_.count(message.messageIndex) == 0)
    return PwxMsgAction::Skip;
  if (options_.progress != nullptr)
    options_.progress(options_.progressUser, std::min(visited_, total_), total_);
  ++visited_;
  destination_.MakeFolder(messageFolder_);
  dateText_ = FormatExportDateText(message.deliveryTime);
  subject_ = message.subject;
  sanitizedSubject_ = SanitizeFileName(platform::Utf8ToWide(subject_));
  ordinal_ = 0;
  return PwxMsgAction::Process;
}

// The hash of an attachment's data, read piece by piece when they are streamed.
uint64_t HashData(const PwxAttachment& attachment) {
  if (!attachment.readPieces) return Fnv1a64(attachment.data);
  uint64_t hash = kFnv1a64OffsetBasis;
  attachment.readPieces([&hash](std::string_view piece) { hash = Fnv1a64(piece, hash); });
  return hash;
}

void AttachmentExport::OnExportAttachment(PwxAttachment& attachment) {
  if (Ending()) return;
  if (attachment.damaged) {
    ++damaged_;
    AddReportRow(MakeRow({}, 0, AttachmentStatus::Damaged));
    return;
  }
  ++ordinal_;
  const std::wstring name = attachment.fileName.empty() ? FormatFallbackName(ordinal_)
                                                        : platform::Utf8ToWide(attachment.fileName);
  const std::string reportName = platform::WideToUtf8(name);
  const uint64_t size = attachment.DataSize();
  if (attachment.isAttachedItem) {
    AddReportRow(MakeRow(reportName, size, AttachmentStatus::SkippedEmbedded));
    return;
  }
  if (const std::optional<AttachmentStatus> skip = FindSkipRule(attachment, name, options_)) {
    if (*skip == AttachmentStatus::SkippedSmall) ++skippedSmall_;
    AddReportRow(MakeRow(reportName, size, *skip));
    return;
  }
  // A hash counts as met only once its file was written, so a failed write loses nothing.
  const uint64_t hash = options_.skipDuplicates ? HashData(attachment) : 0;
  if (options_.skipDuplicates && writtenHashes_.count(hash) == 0 && pendingHashes_.count(hash) != 0)
    attachment.WaitAside([this] { CollectWrites(true); });
  if (options_.skipDuplicates && writtenHashes_.count(hash) != 0) {
    AddReportRow(MakeRow(reportName, size, AttachmentStatus::SkippedDup));
    return;
  }
  PendingRow row = MakeRow(reportName, size, AttachmentStatus::Extracted);
  WriteAttachment(attachment, name, hash, row);
  AddReportRow(std::move(row));
  CollectWrites(false);
}

void AttachmentExport::WriteAttachment(PwxAttachment& attachment, std::wstring_view name,
                                       uint64_t hash, PendingRow& row) {
  const std::wstring outputName =
      BuildOutputFileName(name, options_.dateNaming, dateText_, sanitizedSubject_, ordinal_);
  const std::string utf8Name = platform::WideToUtf8(outputName);
  fs::path output;
  ExportDestination::CreatedFile created =
      destination_.CreateFile(messageFolder_, utf8Name, options_.overwrite, output);
  const ExportDestination::WriteResult result = created.result;
  row.output = output.native();
  row.hash = hash;
  if (!created.failedFolder.empty()) {
    // The folder's failure is the row's: noted once, as the folder's.
    writeErrors_.NoteFailed("create folder", created.failedFolder.string(), created.error);
    row.status = AttachmentStatus::WriteFailed;
    return;
  }
  if (result != ExportDestination::WriteResult::kFailed) {
    if (attachment.readPieces) {
      SubmitInPieces(writes_, attachment, std::move(created.file));
    } else {
      writes_.Submit(std::move(created.file), std::move(attachment.data), attachment.leaveMailboxWhile);
    }
    row.awaitingWrite = true;
  }
  if (result == ExportDestination::WriteResult::kRenamed) {
    row.status = AttachmentStatus::Renamed;
  } else {
    row.status = options_.overwrite ? AttachmentStatus::Overwritten : AttachmentStatus::Extracted;
  }
  if (row.awaitingWrite) {
    if (options_.skipDuplicates) pendingHashes_.insert(hash);
    return;
  }
  FinishWrite(row, created.error);
}

void AttachmentExport::FinishWrite(PendingRow& row, const std::error_code& error) {
  if (row.awaitingWrite && options_.skipDuplicates) pendingHashes_.erase(pendingHashes_.find(row.hash));
  row.awaitingWrite = false;
  if (error) {
    row.status = AttachmentStatus::WriteFailed;
    writeErrors_.Note(row.output, error);
    return;
  }
  if (options_.skipDuplicates) writtenHashes_.insert(row.hash);
  ++written_;
  if (writtenCount_ != nullptr) *writtenCount_ = written_;
}

void AttachmentExport::CollectWrites(bool waitForAll) {
  if (writes_.Outstanding() == 0) return;
  const std::vector<std::error_code> outcomes = writes_.TakeFinished(waitForAll);
  std::size_t next = 0;
  // Outcomes come in the order the files were handed over, which is the order of the rows.
  for (PendingRow& row : rows_) {
    if (next == outcomes.size()) break;
    if (row.awaitingWrite) FinishWrite(row, outcomes[next++]);
  }
  FlushReadyRows();
}

AttachmentExport::PendingRow AttachmentExport::MakeRow(std::string_view attachmentName,
                                                       uint64_t size, AttachmentStatus status) {
  PendingRow row;
  row.attachment = attachmentName;
  row.size = size;
  row.status = status;
  if (options_.writeReport) {
    row.folder = folderPath_;
    row.subject = subject_;
    row.date = dateText_;
  }
  return row;
}

void AttachmentExport::AddReportRow(PendingRow row) {
  rows_.push_back(std::move(row));
  FlushReadyRows();
}

void AttachmentExport::FlushReadyRows() {
  while (!rows_.empty() && !rows_.front().awaitingWrite) {
    const PendingRow& pending = rows_.front();
    if (options_.writeReport) {
      AttachmentReportRow row;
      row.folder = pending.folder;
      row.subject = pending.subject;
      row.date = pending.date;
      row.attachment = pending.attachment;
      row.size = pending.size;
      row.status = pending.status;
      row.output = pending.output;
      AppendReportRow(report_, row);
    }
    rows_.pop_front();
  }
  if (report_.size() >= kReportFlushBytes) StreamReport();
}

}  // namespace

bool ExtractPstAttachments(PstArchive& archive, const fs::path& outputFolder,
                           const PwxExportOptions& options,
                           const std::vector<PwxFolderSelection>& selections,
                           int32_t* writtenCount, int32_t* damagedCount) {
  SetLastEngineError({});
  if (writtenCount != nullptr) *writtenCount = 0;
  if (damagedCount != nullptr) *damagedCount = 0;
  if (!archive.isOpen) {
    SetLastEngineError("PST archive is not open.");
    return false;
  }
  if (outputFolder.empty()) {
    SetLastEngineError("Output directory is empty.");
    return false;
  }
  if (const std::string notAFolder = platform::NotAFolderText(outputFolder); !notAFolder.empty()) {
    SetLastEngineError(notAFolder);
    return false;
  }
  if (selections.empty()) {
    SetLastEngineError("No messages to export.");
    return false;
  }
  AttachmentExport exportCall(archive, outputFolder, options, writtenCount, damagedCount);
  return exportCall.Run(selections);
}
