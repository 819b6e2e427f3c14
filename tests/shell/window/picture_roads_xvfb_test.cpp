// The window's picture roads on an X server: the batch asks its file-exists question on the
// window's thread and follows the answer; the preview command shows the picture as it would
// be written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <wx/choicdlg.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/statbmp.h>

#include "imagekit/image.h"
#include "picture/image_type.h"
#include "picture/picture_file.h"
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
  PictureDialogs() { Register(); }
  ~PictureDialogs() override { Unregister(); }
  std::vector<wxString> questions;
  std::vector<wxString> previewTitles;
  std::vector<wxSize> previewSizes;

 protected:
  int Enter(wxDialog* dialog) override {
    if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog)) {
      questions.push_back(choice->GetTitle());
      choice->SetSelection(2);
      return wxID_OK;
    }
    previewTitles.push_back(dialog->GetTitle());
    for (wxWindow* child : dialog->GetChildren()) {
      if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child)) previewSizes.push_back(bitmap->GetBitmap().GetSize());
    }
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

void WritePicture(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  CxImage picture;
  picture.Create(width, height, 24);
  std::string error;
  ASSERT_TRUE(picture::SavePictureFile(picture, path, ImageTypeOfFile(path), error)) << error;
}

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
  EXPECT_FALSE(frame_->StartConvertList({scratch.path() / "a.png"})) << "one batch at a time";
  ASSERT_TRUE(PumpUntil([this] { return !frame_->IsConvertingList(); }, 60s));
  PumpFor(200ms);
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0], "File Exists");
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
  frame_->OnPreview();  // no current picture: nothing
  EXPECT_TRUE(dialogs.previewTitles.empty());
  frame_->SetCurrentPicture(scratch.path() / "p.bmp");
  frame_->OnPreview();
  ASSERT_EQ(dialogs.previewTitles.size(), 1u);
  EXPECT_EQ(dialogs.previewTitles[0], "Resized Image Preview");
  ASSERT_EQ(dialogs.previewSizes.size(), 1u);
  EXPECT_EQ(dialogs.previewSizes[0], wxSize(40, 30));
  EXPECT_EQ(frame_->GetOutputImageType(scratch.path() / "p.bmp"), imagekit::kFormatBmp);
  EXPECT_EQ(frame_->GetOutputImageType(scratch.path() / "p.heic"), imagekit::kFormatJpeg);
}

}  // namespace
