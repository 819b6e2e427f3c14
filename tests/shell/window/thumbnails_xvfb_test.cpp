// The file list's views from the View menu, for file rows and for the message rows the tile
// view shows, a folder of pictures shown as thumbnails, a close of the window while a
// thumbnail's converter runs, and a JPEG's EXIF thumbnail bitmap.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <wx/menu.h>

#include "imagekit/image.h"
#include "platform/text.h"
#include "shell/window/message_tile_view.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/picture/exif_test_block.h"
#include "tests/shell/window/xvfb_support.h"
#include "tests/support/scoped_environment.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace xvfbtest;

// A folder of small pictures in three formats of the kit.
std::vector<fs::path> WritePictures(const fs::path& folder) {
  fs::create_directories(folder);
  std::vector<fs::path> files;
  const struct {
    const char* name;
    ImageFormat format;
    RgbQuad colour;
  } pictures[] = {{"red.png", imagekit::kFormatPng, {220, 30, 30, 255}},
                  {"green.jpg", imagekit::kFormatJpeg, {30, 200, 30, 255}},
                  {"blue.bmp", imagekit::kFormatBmp, {30, 30, 220, 255}}};
  for (const auto& picture : pictures) {
    CxImage image;
    image.Create(240, 160, 24);
    for (std::uint32_t y = 0; y < 160; ++y) {
      for (std::uint32_t x = 0; x < 240; ++x) image.SetPixelColor(x, y, x < 120 ? picture.colour : RgbQuad{250, 250, 250, 255});
    }
    files.push_back(folder / picture.name);
    EXPECT_TRUE(image.Save(files.back(), picture.format));
  }
  return files;
}

bool NoRowWaits(CThumbsListCtrl& list) {
  for (long row = 0; row < list.GetItemCount(); ++row) {
    if (static_cast<long>(list.GetItemData(row)) == -2) return false;
  }
  return true;
}

class ThumbnailsTest : public MainWindowTest {
 protected:
  void ChooseView(int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame_);
    frame_->GetEventHandler()->ProcessEvent(command);
    PumpFor(std::chrono::milliseconds(200));
  }
};

TEST_F(ThumbnailsTest, AFolderOfPicturesShowsItsThumbnailsInEveryViewOfTheViewMenu) {
  MakeWindow();
  CThumbsListCtrl& list = frame_->list();
  const auto files = WritePictures(runtime_.path() / "pictures");
  list.RemoveAllFiles();
  for (const fs::path& file : files) {
    list.AddFile(platform::Utf8ToWide(file.string()));
    list.QueueThumbnail(list.GetItemCount() - 1, platform::Utf8ToWide(file.string()));
    EXPECT_EQ(static_cast<long>(list.GetItemData(list.GetItemCount() - 1)), -2);  // waits for its thumbnail
  }
  ChooseView(ids::kViewThumbnails);
  ASSERT_TRUE(PumpUntil([&] { return NoRowWaits(list); }));
  EXPECT_EQ(list.thumbnailImages().GetImageCount(), 4);  // the placeholder and three thumbnails
  for (long row = 0; row < 3; ++row) {
    const long index = static_cast<long>(list.GetItemData(row));
    EXPECT_GE(index, 1);
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    ASSERT_TRUE(list.GetItem(item));
    EXPECT_EQ(item.GetImage(), index) << "the row shows its thumbnail";
  }
  // The first thumbnail's left half is red on the list's image.
  const wxImage first = list.thumbnailImages().GetBitmap(static_cast<int>(list.GetItemData(0))).ConvertToImage();
  EXPECT_GT(first.GetRed(40, 47), 180);
  EXPECT_LT(first.GetGreen(40, 47), 80);

  const struct {
    int id;
    long style;
    const char* screenshot;
  } views[] = {{ids::kViewThumbnails, wxLC_ICON, "view-thumbnails.png"},
               {ids::kViewSmallIcons, wxLC_SMALL_ICON, "view-small-icons.png"},
               {ids::kViewDetails, wxLC_REPORT, "view-details.png"}};
  for (const auto& view : views) {
    SCOPED_TRACE(view.screenshot);
    ChooseView(view.id);
    EXPECT_TRUE(list.HasFlag(view.style));
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(1), L"green.jpg");
    SaveScreenshot(*frame_, ScreenshotPath(view.screenshot));
    EXPECT_TRUE(fs::exists(ScreenshotPath(view.screenshot)));
  }
  // The view buttons reach the other two views.
  for (const auto& [id, style] : {std::pair{ids::kViewIcons, wxLC_ICON}, std::pair{ids::kViewList, wxLC_LIST}}) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    frame_->content().GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(list.HasFlag(style));
  }
  EXPECT_FALSE(list.thumbnailsOn());
  const int generation = list.generation();
  list.RemoveAllFiles();
  EXPECT_EQ(list.generation(), generation + 1);
  EXPECT_EQ(list.thumbnailImages().GetImageCount(), 1);
}

TEST_F(ThumbnailsTest, MessageRowsShowInEveryViewOfTheViewMenuAndFileRowsTakeTheChosenOne) {
  MakeWindow();
  CThumbsListCtrl& list = frame_->list();
  MessageTileView* tiles = list.tileView();
  ASSERT_NE(tiles, nullptr);
  // Rows given on demand, as a large folder's messages are: the list keeps them as a virtual
  // report and the tile view shows them in the other views.
  constexpr long kRows = 5000;
  const auto rowText = [](long row, long column) { return wxString::Format("row %ld col %ld", row, column); };
  int selectedEvents = 0;
  list.Bind(wxEVT_LIST_ITEM_SELECTED, [&](wxListEvent& event) {
    ++selectedEvents;
    event.Skip();
  });
  int menusOpened = 0;
  frame_->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    ++menusOpened;
    event.Skip();
  });
  using Look = MessageTileView::Look;
  const struct {
    int id, mode;
    bool tiled;
    Look look;
    long fileStyle;
  } views[] = {{ids::kViewThumbnails, 0, true, Look::kIcons, wxLC_ICON},
               {ids::kViewSmallIcons, 2, true, Look::kSmallIcons, wxLC_SMALL_ICON},
               {ids::kViewList, 3, true, Look::kList, wxLC_LIST},
               {ids::kViewIcons, 0, true, Look::kIcons, wxLC_ICON},
               {ids::kViewDetails, 1, false, Look::kIcons, wxLC_REPORT}};
  const auto selectedRows = [&list] {
    std::vector<long> rows;
    for (long row = list.GetFirstSelected(); row != -1; row = list.GetNextSelected(row)) rows.push_back(row);
    return rows;
  };
  const auto tileCentre = [&](long row) {
    const wxRect tile = tiles->TileRect(row);
    return tile.GetPosition() + wxPoint(tile.width / 2, tile.height / 2);
  };
  frame_->Raise();
  PumpFor(std::chrono::milliseconds(200));
  for (const auto& view : views) {
    SCOPED_TRACE(view.id);
    list.ShowRows(kRows, rowText);
    list.SetFocus();
    ChooseView(view.id);
    EXPECT_EQ(list.viewMode(), view.mode);
    EXPECT_TRUE(list.HasFlag(wxLC_REPORT) && list.HasFlag(wxLC_VIRTUAL));
    EXPECT_EQ(list.GetItemCount(), kRows);
    EXPECT_EQ(list.IsShown(), !view.tiled);
    EXPECT_EQ(tiles->IsShown(), view.tiled);
    if (view.tiled) {
      EXPECT_EQ(tiles->look(), view.look);
      // Each tile shows the message icon, not an empty picture box.
      ASSERT_TRUE(tiles->image().IsOk());
      EXPECT_GE(tiles->image().GetHeight(), 16);
      EXPECT_TRUE(tiles->image().HasAlpha());
      EXPECT_EQ(tiles->GetRect(), list.GetRect()) << "in the list's place";
      EXPECT_EQ(wxWindow::FindFocus(), tiles) << "the focus went along";
      // End reaches the last row, selects it in the list and shows it.
      SaveScreenshot(*frame_, ScreenshotPath("message-rows-" + std::to_string(view.id) + ".png"));
      PressKey(WXK_END);
      EXPECT_EQ(selectedRows(), std::vector<long>{kRows - 1});
      EXPECT_EQ(list.GetFocusedItem(), kRows - 1);
      EXPECT_FALSE(tiles->TileRect(kRows - 1).IsEmpty());
      EXPECT_TRUE(tiles->TileRect(0).IsEmpty());
      PressKey(WXK_HOME);
      EXPECT_EQ(selectedRows(), std::vector<long>{0});
      // Along a line (down a column in the list view), then across to the next line.
      const bool inColumns = view.look == Look::kList;
      PressKey(inColumns ? WXK_DOWN : WXK_RIGHT);
      EXPECT_EQ(selectedRows(), std::vector<long>{1});
      PressKey(inColumns ? WXK_RIGHT : WXK_DOWN);
      const long across = 1 + tiles->grid().perLine;  // the same place in the next line
      EXPECT_EQ(selectedRows(), std::vector<long>{across});
      PressKey(inColumns ? WXK_DOWN : WXK_RIGHT, wxMOD_SHIFT);
      EXPECT_EQ(selectedRows(), (std::vector<long>{across, across + 1}));
      // Clicks: a row alone, then a second one with Ctrl.
      ClickAt(*tiles, tileCentre(across));
      PumpFor(std::chrono::milliseconds(100));
      EXPECT_EQ(selectedRows(), std::vector<long>{across});
      PressKey(inColumns ? WXK_DOWN : WXK_RIGHT, wxMOD_CONTROL);  // the focus alone moves
      PressKey(inColumns ? WXK_DOWN : WXK_RIGHT, wxMOD_CONTROL);
      PressKey(WXK_SPACE, wxMOD_CONTROL);
      const std::vector<long> chosen{across, across + 2};
      EXPECT_EQ(selectedRows(), chosen);
      EXPECT_EQ(list.GetFocusedItem(), across + 2);
      // The menu keys reach the menu bar, Tab leaves the view and Shift+Tab comes back.
      for (const auto& [key, modifiers] : {std::pair{int('V'), int(wxMOD_ALT)}, std::pair{int(WXK_F10), 0}}) {
        const int opened = menusOpened;
        PressKey(key, modifiers);
        EXPECT_GT(menusOpened, opened) << key;
        // The arrows go to the open menu, not to the view.
        PressKey(WXK_DOWN);
        PressKey(WXK_ESCAPE);
        PressKey(WXK_ESCAPE);
        EXPECT_EQ(selectedRows(), chosen) << key;
        tiles->SetFocus();
        PumpFor(std::chrono::milliseconds(100));
      }
      PressKey(WXK_TAB);
      EXPECT_NE(wxWindow::FindFocus(), tiles);
      PressKey(WXK_TAB, wxMOD_SHIFT);
      EXPECT_EQ(wxWindow::FindFocus(), tiles);
      EXPECT_EQ(selectedRows(), chosen);
      // Back to the details: the list shows the same selection and has the focus.
      ChooseView(ids::kViewDetails);
      EXPECT_TRUE(list.IsShown());
      EXPECT_FALSE(tiles->IsShown());
      EXPECT_EQ(selectedRows(), chosen);
      EXPECT_TRUE(list.HasFocus() || list.IsDescendant(wxWindow::FindFocus()));
      ChooseView(view.id);
    }
    // File rows that replace the messages are shown by the list in the chosen view.
    list.RemoveAllFiles();
    list.AddFile(L"/home/u/pictures/a.png");
    EXPECT_TRUE(list.IsShown());
    EXPECT_FALSE(tiles->IsShown());
    EXPECT_TRUE(list.HasFlag(view.fileStyle));
    EXPECT_FALSE(list.HasFlag(wxLC_VIRTUAL));
    EXPECT_EQ(list.GetItemText(0), L"a.png");
  }
  EXPECT_GT(selectedEvents, 0) << "the list tells of the selection the view makes";
  // A file added straight over the messages is the only row.
  list.ShowRows(kRows, rowText);
  list.GetItemText(7, 0);
  list.AddFile(L"b.png");
  ASSERT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(list.GetItemText(0), L"b.png");
  EXPECT_EQ(list.GetSelectedPath(), L"b.png");
  list.RemoveAllFiles();
}

TEST_F(ThumbnailsTest, ClosingTheWindowStopsARunningConverterAtOnce) {
  // A WebP converter that never ends by itself.
  const fs::path tools = runtime_.path() / "slow-tools";
  fs::create_directories(tools);
  const fs::path marker = runtime_.path() / "converter-started";
  {
    std::ofstream script(tools / "dwebp");
    script << "#!/bin/sh\ntouch '" << marker.string() << "'\nexec sleep 120\n";
  }
  fs::permissions(tools / "dwebp", fs::perms::owner_all);
  testsupport::ScopedEnvironment environment;
  environment.Set("PATH", tools.string() + ":/usr/bin:/bin");
  MakeWindow();
  CThumbsListCtrl& list = frame_->list();
  const fs::path picture = runtime_.path() / "slow.webp";
  std::ofstream(picture) << "RIFF";
  list.RemoveAllFiles();
  list.AddFile(platform::Utf8ToWide(picture.string()));
  list.QueueThumbnail(0, platform::Utf8ToWide(picture.string()));
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(marker); }));
  const auto start = std::chrono::steady_clock::now();
  frame_->Close(true);
  frame_ = nullptr;
  PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, std::chrono::seconds(60));
  EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
  // Far below the converter's own two minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(ThumbnailsTest, AJpegsExifThumbnailBecomesAWhiteFramedBitmapWithThePicturesSize) {
  CxImage picture = imagekit_test::MakeRgbPicture(96, 64);
  CxImage thumbnail = imagekit_test::MakeRgbPicture(40, 20);
  const auto file = imagekit_test::WriteTestFile(
      runtime_.path(), "exif.jpg",
      exif_test::WithExifThumbnail(imagekit_test::Encoded(picture, imagekit::kFormatJpeg),
                                   imagekit_test::Encoded(thumbnail, imagekit::kFormatJpeg), 1));
  wxSize pictureSize;
  const wxBitmap bitmap = CThumbsListCtrl::MakeExifThumbnailBitmap(platform::Utf8ToWide(file.string()), pictureSize);
  ASSERT_TRUE(bitmap.IsOk());
  EXPECT_EQ(bitmap.GetSize(), wxSize(120, 95));
  EXPECT_EQ(pictureSize, wxSize(96, 64));
  // 120 x 60 in the middle: white above and below.
  const wxImage image = bitmap.ConvertToImage();
  for (const int y : {2, 92}) {
    EXPECT_EQ(image.GetRed(60, y) + image.GetGreen(60, y) + image.GetBlue(60, y), 3 * 255) << y;
  }

  const std::wstring missing = platform::Utf8ToWide((runtime_.path() / "missing.jpg").string());
  EXPECT_FALSE(CThumbsListCtrl::MakeExifThumbnailBitmap(missing, pictureSize).IsOk());
  EXPECT_EQ(pictureSize, wxSize(0, 0));
}

}  // namespace
