/*
 * Looks up the desktop's icon for a file extension through the toolkit's MIME manager and loads
 * the icon file it names at the asked size. Whenever the lookup or the load fails, the art
 * provider's generic file icon is used instead.
 */
#include "shell/window/desktop_file_icons.h"

#include <memory>

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/iconloc.h>
#include <wx/image.h>
#include <wx/mimetype.h>

namespace {

wxBitmap LoadIconFile(const wxString& file, int size) {
  const wxSize wanted(size, size);
  // SVG files are rendered straight at the wanted size; any other file goes through wxImage and is
  // rescaled when its pixels differ from size x size.
  if (file.Lower().EndsWith(".svg")) {
    const wxBitmapBundle bundle = wxBitmapBundle::FromSVGFile(file, wanted);
    return bundle.IsOk() ? bundle.GetBitmap(wanted) : wxBitmap();
  }
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  wxImage image;
  if (!image.LoadFile(file)) return wxBitmap();
  if (image.GetWidth() != size || image.GetHeight() != size) image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
  return wxBitmap(image);
}

}  // namespace

wxBitmap DesktopFileIcon(const std::wstring& extension, int size) {
  const std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
  wxIconLocation location;
  if (type != nullptr && type->GetIcon(&location) && location.IsOk()) {
    const wxBitmap icon = LoadIconFile(location.GetFileName(), size);
    if (icon.IsOk()) return icon;
  }
  return wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_LIST, wxSize(size, size));
}
