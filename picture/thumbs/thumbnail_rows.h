// Where a finished thumbnail goes in the file list: the row it belongs to and what it sets.
#pragma once

#include <string>

#include "picture/thumbs/thumbnail_job.h"

namespace thumbs {

// The rows of the file list as the result handler sees them.
class ThumbnailRows {
 public:
  virtual ~ThumbnailRows() = default;
  virtual long RowCount() const = 0;
  // The stored path of a row; empty for a row without one.
  virtual std::wstring PathOf(long row) const = 0;
  virtual long ItemData(long row) const = 0;
  virtual void SetItemData(long row, long data) = 0;
  virtual void SetSizeText(long row, const std::wstring& text) = 0;
  // Appends the thumbnail to the thumbnails' image list; its index, or -1 when it cannot.
  virtual int AddThumbnailImage(const CxImage& image) = 0;
  // Shows the image as the row's own and redraws the row.
  virtual void ShowRowImage(long row, int imageIndex) = 0;
};

// The row a result belongs to: its item when that row still holds its path, else the first
// row with its path that waits for a thumbnail (item data -2); -1 when none.
long TargetRow(const ThumbnailRows& rows, const ThumbnailResult& result);

// Puts a result into its row: the size text, and the thumbnail's image index as the row's
// item data (with thumbnails on), -1 (off), or 0x0FFFFFFF (nothing decoded or no image made).
// A result of another generation, or without a row, changes nothing. False when dropped.
bool ApplyThumbnailResult(ThumbnailRows& rows, const ThumbnailResult& result, int currentGeneration,
                          bool thumbnailsOn);

}  // namespace thumbs
