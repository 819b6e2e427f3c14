// The window's picture roads on an X server: the batch asks its file-exists question on the
// window's thread and follows the answer; the preview command shows the picture as it would
// be written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <wx/combobox.h>
#include <wx/modalhook.h>

#include "imagekit/image.h"
#include "picture/image_type.h"
#include "picture/picture_file.h"
#include "shell/picture_pages/file_exists_dialog.h"
#include "shell/picture_pages/preview_dialog.h"
#include "shell/picture_pages/resize_page.h"
#include "shell/window/main_frame.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/xvfb_support.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace xvfbtest;
using namespace std::chrono_literals;

// Answers the file-exists question with "Rename" and keeps what each dialog showed.
class PictureDialogs : public wxModalDialogHook {
 public:
  // Registering the hook routes every modal dialog shown during the test through Enter.
  PictureDialogs() { Register(); }
  ~PictureDialogs() override { Unregister(); }
  std::vector<std::wstring> questions;  // the paths asked about
  int previews = 0;
  std::pair<std::uint32_t, std::uint32_t> previewSize;  // of the last preview

 protected:
  // Returning anything but wxID_NONE makes ShowModal return that value without showing the dialog.
  // So nothing blocks the test.
  int Enter(wxDialog* dialog) override {
    if (auto* question = dynamic_cast<CFileExistDlg*>(dialog)) {
      questions.push_back(question->existingPath);
      // The answer is set before returning, so the batch reads "Rename" from the dialog.
      question->answer = picture::FileExistsAnswer::kRename;
      return wxID_OK;
    }
    if (auto* preview = dynamic_cast<CPreviewDlg*>(dialog)) {
      ++previews;
      previewSize = {preview->picture().GetWidth(), preview->picture().GetHeight()};
    }
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

// Writes a blank 24-bit picture in the format its extension names.
void WritePicture(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  CxImage picture;
  picture.Create(width, height, 24);
  std::string error;
  ASSERT_TRUE(picture::SavePictureFile(picture, path, ImageTypeOfFile(path), error)) << error;
}

// Only b.png exists in the output folder, so exactly one question is asked. The "Rename" answer
// writes b_new(1).png and leaves the old file unchanged at its 5 bytes, "taken".
TEST_F(MainWindowTest, PictureBatchAsksOnTheWindowAndRenames) {
  testsupport::ScratchFolder scratch;
  fs::create_directories(scratch.path() / "out");
  WritePicture(scratch.path() / "a.png", 8, 6);
  WritePicture(scratch.path() / "b.png", 8, 6);
  std::ofstream(scratch.path() / "out" / "b.png") << "taken";
  MakeWindow();
  auto* destination = dynamic_cast<wxComboBox*>(frame_->content().FindWindow(ids::kDestination));
  ASSERT_NE(destination, nullptr);
  destination->SetValue((scratch.path() / "out").wstring());

  PictureDialogs dialogs;
  ASSERT_TRUE(frame_->StartConvertList({scratch.path() / "a.png", scratch.path() / "b.png"}));
  // A second batch is refused while the first is running.
  EXPECT_FALSE(frame_->StartConvertList({scratch.path() / "a.png"})) << "one batch at a time";
  ASSERT_TRUE(PumpUntil([this] { return !frame_->IsConvertingList(); }, 60s));
  // After the batch ends, the extra pumping lets the window handle what is still queued, such as
  // hiding the progress bar.
  PumpFor(200ms);
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0], (scratch.path() / "out" / "b.png").wstring());
  EXPECT_TRUE(fs::exists(scratch.path() / "out" / "a.png"));
  EXPECT_TRUE(fs::exists(scratch.path() / "out" / "b_new(1).png"));
  EXPECT_EQ(fs::file_size(scratch.path() / "out" / "b.png"), 5u);
  EXPECT_FALSE(frame_->FindWindow(ids::kProgress)->IsShown());
}

TEST_F(MainWindowTest, PreviewShowsThePictureAsWritten) {
  testsupport::ScratchFolder scratch;
  WritePicture(scratch.path() / "p.bmp", 40, 30);
  MakeWindow();
  PictureDialogs dialogs;
  // With no current picture, preview opens no dialog.
  frame_->OnPreview();  // no current picture: nothing
  EXPECT_EQ(dialogs.previews, 0);
  frame_->SetCurrentPicture(scratch.path() / "p.bmp");
  frame_->OnPreview();
  EXPECT_EQ(dialogs.previews, 1);
  // The resize page's current values, not those saved at start-up.
  WritePicture(scratch.path() / "large.bmp", 400, 300);
  frame_->SetCurrentPicture(scratch.path() / "large.bmp");
  picture_pages::ResizePageModel& page = frame_->resizePage().model();
  page.widthUnit = picture_pages::kPixels;
  page.heightUnit = picture_pages::kPixels;
  page.newWidth = 100;
  page.newHeight = 75;
  frame_->resizePage().TransferDataToWindow();
  // The 400×300 picture is previewed at the resize page's current 100 × 75 pixels, shown in the
  // window after TransferDataToWindow.
  frame_->OnPreview();
  EXPECT_EQ(dialogs.previews, 2);
  EXPECT_EQ(dialogs.previewSize, (std::pair<std::uint32_t, std::uint32_t>{100, 75}));
  frame_->ReloadPreviewPicture();  // the control has no window: nothing shows, nothing fails
  EXPECT_EQ(frame_->GetOutputImageType(scratch.path() / "p.bmp"), imagekit::kFormatBmp);
  // An input in HEIC format gives JPEG output, while a BMP input stays BMP.
  EXPECT_EQ(frame_->GetOutputImageType(scratch.path() / "p.heic"), imagekit::kFormatJpeg);
}

}  // namespace
