// Deleting the work folders of previews and conversions.
#pragma once

namespace quillfen {

// Deletes the folder and everything in it; null, an empty path or a missing folder does
// nothing. Reports nothing and leaves the last-error text alone.
void DeleteTempFolder(const wchar_t* folder);

}  // namespace quillfen
