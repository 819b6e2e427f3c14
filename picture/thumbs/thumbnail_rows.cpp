/*
 * Routes one finished thumbnail into the file list's rows. It drops results of an old generation,
 * finds the row by item or else by path, then writes the size text and a thumbnail state into that
 * row's item data.
 */
#include "picture/thumbs/thumbnail_rows.h"

namespace thumbs {

long TargetRow(const ThumbnailRows& rows, const ThumbnailResult& result) {
  const long count = rows.RowCount();
  // The item index is tried first. Only when that row no longer holds the result's path are all
  // rows scanned, and then only rows still waiting qualify.
  if (result.item >= 0 && result.item < count && rows.PathOf(result.item) == result.path) return result.item;
  for (long row = 0; row < count; ++row) {
    if (rows.ItemData(row) == kRowWaiting && rows.PathOf(row) == result.path) return row;
  }
  return -1;
}

bool ApplyThumbnailResult(ThumbnailRows& rows, const ThumbnailResult& result, int currentGeneration,
                          bool thumbnailsOn) {
  if (result.generation != currentGeneration) return false;
  const long row = TargetRow(rows, result);
  if (row < 0) return false;
  if (!result.sizeText.empty()) rows.SetSizeText(row, result.sizeText);
  if (result.image == nullptr) {
    rows.SetItemData(row, kRowNoThumbnail);
  } else if (!thumbnailsOn) {
    rows.SetItemData(row, kRowDecodedWhileOff);
  } else {
    const int index = rows.AddThumbnailImage(*result.image);
    // A failed append stores the no-thumbnail state, so the row is not given an image.
    rows.SetItemData(row, index < 0 ? kRowNoThumbnail : index);
    if (index >= 0) rows.ShowRowImage(row, index);
  }
  return true;
}

}  // namespace thumbs
