// The Tools page: Rename Files and Watermarks. Watermarks stays disabled until the main
// window's preview reports a loaded picture.
#pragma once

#include <filesystem>
#include <functional>

#include <wx/panel.h>

class wxButton;

class CPageTools : public wxPanel {
 public:
  // currentPicture: the main window's current picture path.
  CPageTools(wxWindow* parent, std::function<std::filesystem::path()> currentPicture);

  void ApplyTexts();
  // The main window's preview loaded a picture, or nothing.
  void SetPictureLoaded(bool loaded);

 private:
  void OnRenameFiles();

  std::function<std::filesystem::path()> currentPicture_;
  wxButton* rename_ = nullptr;
  wxButton* watermarks_ = nullptr;
};
