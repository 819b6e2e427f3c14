// AVIF pictures through Debian's outside decoder avifdec, or libheif where avifdec refuses one.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "imagekit/image.h"
#include "picture/picture_work_folder.h"

// Decodes an AVIF file to an 8-bit PNG in `work`; returns its path, or an empty path with a
// message in `error` (avifdec's own reason where it gave one); `refused` tells that avifdec
// ran to its end without a picture.
std::filesystem::path DecodeAvif(const std::filesystem::path& source, const picture::PictureWorkFolder& work,
                                 std::string& error, bool& refused, const std::atomic<bool>* cancel = nullptr);

// Loads an AVIF file into the image (the thumbnail flag changes nothing), through avifdec
// and, when avifdec refuses the file, through libheif's helper, turned and mirrored as the
// file says; false with the image emptied and
// its last error set when neither does: "AVIF: the file is truncated or damaged" when either
// found it so, both decoders' reasons otherwise. Setting *cancel stops them.
bool LoadAvifImage(const std::filesystem::path& source, CxImage& image, bool thumbnail,
                   const std::atomic<bool>* cancel = nullptr);
