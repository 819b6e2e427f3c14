// Running a picture operation on the picture itself or on a copy bound for another image.
#pragma once

#include <utility>

#include "imagekit/image.h"

namespace imagekit {

// Runs `operation` on `image`, or, with a separate `destination`, on a copy of it that then
// replaces the destination (the image stays; a failure's last error is copied to it).
template <typename Operation>
bool ApplyToDestination(CxImage& image, CxImage* destination, Operation operation) {
  if (destination == nullptr || destination == &image) return operation(image);
  CxImage work;
  work.Copy(image);
  work.SetSourcePath(image.GetSourcePath());
  if (!operation(work)) {
    image.SetLastError(work.GetLastError());
    return false;
  }
  *destination = std::move(work);
  return true;
}

}  // namespace imagekit
