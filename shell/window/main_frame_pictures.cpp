// The main window's picture roads: the transform of one picture, the preview command and the
// preview control's picture, the output format and names, and the picture batch with its
// file-exists question.
#include <wx/checkbox.h>
#include <wx/combobox.h>

#include "picture/batch/output_names.h"
#include "picture/image_type.h"
#include "picture/picture_transform.h"
#include "picture/picture_work_folder.h"
#include "picture/preview_picture.h"
#include "platform/text.h"
#include "services/locale_manager.h"
#include "shell/picture_pages/file_exists_dialog.h"
#include "shell/picture_pages/preview_dialog.h"
#include "shell/picture_pages/resize_page.h"
#include "shell/window/language_text.h"
#include "shell/window/main_frame.h"
#include "shell/window/window_ids.h"

namespace ids = window_ids;
namespace fs = std::filesystem;

// Without a current picture even the transfer to the window is skipped. A file of unknown type is
// not queued, but the window data is still transferred.
void CQuorvaleDlg::ReloadPreviewPicture() {
  if (currentPicture_.empty()) return;
  if (ImageTypeOfFile(currentPicture_) != imagekit::kFormatUnknown) picturePreview_->QueueLoad(currentPicture_);
  TransferDataToWindow();
}

std::wstring CQuorvaleDlg::OutputFormatText() const {
  static constexpr const wchar_t* kFormatKeys[] = {L"FORMAT_PDF", L"FORMAT_HTML", L"FORMAT_TXT"};
  const int format = theSettings.Read([](const BatchSettings& s) { return s.pstFormat; });
  // A stored format outside 0..2 falls back to index 0. So pstFormat 1 gives the FORMAT_HTML text,
  // while 7 gives the FORMAT_PDF text.
  return Text(kFormatKeys[format >= 0 && format <= 2 ? format : 0]);
}

ImageFormat CQuorvaleDlg::GetOutputImageType(const fs::path& source) const {
  return picture::OutputImageType(OutputFormatText(), source);
}

picture::ResizeFlags CQuorvaleDlg::ResizeFlagsOfPage() const {
  // Without a resize page every flag keeps its default value.
  if (resizePage_ == nullptr) return {};
  const picture_pages::ResizePageModel& page = resizePage_->model();
  return picture::ResizeFlags{page.keepAspect != 0, page.switchSides != 0, page.heightPriority != 0,
                              page.smartCrop != 0, page.doNotEnlarge != 0};
}

// The page's smart-crop and do-not-enlarge choices are written into the shared settings before the
// snapshot is taken. The transform and any later snapshot therefore see them.
void CQuorvaleDlg::TransformImage(CxImage& image) {
  const picture::ResizeFlags flags = ResizeFlagsOfPage();
  theSettings.Update([&flags](BatchSettings& s) {
    s.smartCrop = flags.smartCrop ? 1 : 0;
    s.doNotEnlarge = flags.doNotEnlarge ? 1 : 0;
  });
  picture::TransformPicture(image, flags, theSettings.Snapshot());
}

picture::BatchPictureSettings CQuorvaleDlg::GatherPictureSettings() const {
  return picture::BatchPictureSettings{theSettings.Snapshot(), ResizeFlagsOfPage(), OutputFormatText()};
}

// A destination text equal to the current language's overwrite entry sets intoSourceFolder. The
// destination path is still built from that same text. A missing combo gives an empty destination,
// and a missing checkbox gives no folder structure.
picture::OutputNameOptions CQuorvaleDlg::GatherOutputNames() const {
  picture::OutputNameOptions names;
  const auto* destination = dynamic_cast<wxComboBox*>(content_->FindWindow(ids::kDestination));
  const std::wstring text = destination != nullptr ? destination->GetValue().ToStdWstring() : L"";
  names.intoSourceFolder = text == Text(L"OVERWRITE_DIR");
  names.destination = fs::path(platform::WideToUtf8(text));
  const auto* structure = dynamic_cast<wxCheckBox*>(content_->FindWindow(ids::kUseFolderStructure));
  names.useFolderStructure = structure != nullptr && structure->GetValue();
  names.formatText = OutputFormatText();
  theSettings.Read([&names](const BatchSettings& s) {
    names.usePrefix = s.usePrefix != 0;
    names.prefix = s.prefix;
    names.useSuffix = s.useSuffix != 0;
    names.suffix = s.suffix;
    names.caseMode = s.caseMode;
    names.pstFormat = s.pstFormat;
  });
  return names;
}

fs::path CQuorvaleDlg::BuildOutputPath(const fs::path& source) const {
  return picture::BuildOutputPath(source, GatherOutputNames());
}

void CQuorvaleDlg::OnPreview() {
  if (currentPicture_.empty()) return;
  // The resize page's current values, as the transform reads them; without the page, those
  // saved at start-up.
  if (resizePage_ != nullptr) {
    resizePage_->TransferDataFromWindow();
    const picture_pages::ResizePageModel& page = resizePage_->model();
    theSettings.Update([&page](BatchSettings& s) { page.ApplyTo(s); });
  } else {
    // With no stored type, 1 is assumed, which is neither percent nor target size. Type 0 means
    // percent. Width type 2 means target size, and the width is reused as kilobytes: widthType 2
    // with width 300 gives useTargetSize true and targetSizeKB 300.
    theSettings.Update([this](BatchSettings& s) {
      s.widthInPercent = dialogValues_.widthType.value_or(1) == 0;
      s.heightInPercent = dialogValues_.heightType.value_or(1) == 0;
      s.resizeWidth = static_cast<std::int32_t>(dialogValues_.width.value_or(0));
      s.resizeHeight = static_cast<std::int32_t>(dialogValues_.height.value_or(0));
      s.useTargetSize = dialogValues_.widthType.value_or(1) == 2;
      s.targetSizeKB = s.resizeWidth;
    });
  }
  // A picture that cannot be decoded, or an exception on the way, shows nothing.
  try {
    // If the work folder is not usable the path stays empty, so nothing is loaded and no dialog
    // appears.
    const picture::PictureWorkFolder work;
    std::string error;
    const fs::path file =
        work.Ok() ? picture::WritePreviewPicture(currentPicture_, GatherPictureSettings(), work.Path(), error)
                  : fs::path();
    CxImage written;
    // Only a file that was written and loads again as its own type reaches the dialog.
    if (file.empty() || !written.Load(file, ImageTypeOfFile(file))) return;
    CPreviewDlg dialog(this, written);
    dialog.ShowModal();
  } catch (const std::exception&) {
  }
}

bool CQuorvaleDlg::StartConvertList(std::vector<fs::path> sources) {
  picture::PictureBatch batch{GatherPictureSettings(), GatherOutputNames()};
  // The asker is a factory. Given the run's stop flag, it returns the per-file question, which
  // passes a pointer to that flag on to AskFileExists.
  const auto asker = [this](const std::atomic<bool>& stop) -> picture::FileExistsAsker {
    return [this, &stop](const fs::path& existing) {
      return AskFileExists(this, platform::Utf8ToWide(existing.string()), &stop);
    };
  };
  const bool started = convertList_.Start(std::move(sources), std::move(batch), asker, 0,
                                          [this](const picture::ConvertListTotals&) {
                                            // CallAfter defers the cleanup to the window's event
                                            // loop instead of running it inside the finish
                                            // callback.
                                            CallAfter([this] { EndConvertList(); });
                                          });
  // The progress bar is shown only when the list really started. On false, the window is left as
  // it was.
  if (started) {
    progress_->Pulse();
    progress_->Show();
  }
  return started;
}

// Stops the list, hides progress, puts the Start label back and clears the status line, in that
// order.
void CQuorvaleDlg::EndConvertList() {
  convertList_.Stop();
  progress_->Hide();
  if (wxWindow* start = content_->FindWindow(ids::kStart)) start->SetLabel(Text(L"IDC_START"));
  ShowStatusLine(wxString());
}
