// The main window's picture option pages: made hidden inside its tab control, their texts,
// their saved values and the size helpers of the resize page.
#include <wx/notebook.h>

#include "services/locale_manager.h"
#include "shell/picture_pages/convert_page.h"
#include "shell/picture_pages/dib_static.h"
#include "shell/picture_pages/effects_page.h"
#include "shell/picture_pages/resize_page.h"
#include "shell/picture_pages/rotate_page.h"
#include "shell/picture_pages/tools_page.h"
#include "shell/window/export_panel.h"
#include "shell/window/main_frame.h"
#include "shell/window/window_ids.h"

namespace ids = window_ids;

namespace {

// Width and height of the picture the preview control currently holds, in the form the resize page
// and the reference-size helpers take.
picture_pages::PictureSize PreviewPicture(const CDIBStatic& preview) {
  return {preview.pictureWidth(), preview.pictureHeight()};
}

}  // namespace

// Must run before any other method here, because they all dereference the page pointers it sets.
// Only the convert page becomes a tab; its callback refreshes the panel's tree and export count.
// The resize page reads the preview's size through PreviewPicture and reloads the current picture
// on request.
void CQuorvaleDlg::CreatePicturePages() {
  picturePreview_ = std::make_unique<CDIBStatic>();
  const auto redraw = [this] { picturePreview_->Refresh(); };
  auto* tabs = dynamic_cast<wxNotebook*>(content_->FindWindow(ids::kTab));
  convertPage_ = new CPageConvert(tabs, [this] {
    panel_->ApplyModeToTree();
    panel_->UpdateExportCount();
  });
  tabs->AddPage(convertPage_, LocaleManager::Instance().GetText(L"TAB_CONVERT"));
  // The other pages have no tab of their own.
  resizePage_ = new CPageResize(
      content_, [this] { return PreviewPicture(*picturePreview_); },
      [this] {
        // With no current picture there is nothing to reload.
        if (!currentPicture_.empty()) picturePreview_->QueueLoad(currentPicture_);
      });
  rotatePage_ = new CPageRoate(content_, redraw);
  effectsPage_ = new CPageEffects(content_, redraw);
  toolsPage_ = new CPageTools(content_, [this] { return currentPicture_; });
  // Each of the four tabless pages is hidden and fitted now, so it has its natural size whenever
  // it is shown later.
  for (wxWindow* page :
       std::initializer_list<wxWindow*>{resizePage_, rotatePage_, effectsPage_, toolsPage_}) {
    page->Hide();
    page->Fit();
  }
}

void CQuorvaleDlg::LocalizePicturePages() {
  resizePage_->ApplyTexts();
  rotatePage_->ApplyTexts();
  effectsPage_->ApplyTexts();
  toolsPage_->ApplyTexts();
  convertPage_->ApplyTexts();
  convertPage_->Relocalize();
}

// The saved width, height and their types go into the resize page. StorePicturePageValues copies
// them back, so a load followed by a save keeps them.
void CQuorvaleDlg::LoadPicturePageValues() {
  resizePage_->LoadSaved(
      {dialogValues_.width, dialogValues_.height, dialogValues_.widthType, dialogValues_.heightType});
}

void CQuorvaleDlg::StorePicturePageValues() {
  const picture_pages::SavedResizeValues saved = resizePage_->model().Saved();
  dialogValues_.width = saved.width;
  dialogValues_.height = saved.height;
  dialogValues_.widthType = saved.widthType;
  dialogValues_.heightType = saved.heightType;
}

// The reference size comes from the picture in the preview, not from the resize page's fields.
std::uint32_t CQuorvaleDlg::GetReferenceWidth() const {
  return picture_pages::ReferenceWidth(PreviewPicture(*picturePreview_));
}

std::uint32_t CQuorvaleDlg::GetReferenceHeight() const {
  return picture_pages::ReferenceHeight(PreviewPicture(*picturePreview_));
}

// The controls are pulled into the model first, so the target reflects what is typed now rather
// than the last transfer.
std::uint32_t CQuorvaleDlg::GetTargetWidth() {
  resizePage_->TransferDataFromWindow();
  return resizePage_->model().TargetWidth();
}

std::uint32_t CQuorvaleDlg::GetTargetHeight() {
  resizePage_->TransferDataFromWindow();
  return resizePage_->model().TargetHeight();
}
