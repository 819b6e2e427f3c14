// AVIF pictures through Debian's outside decoder avifdec.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "imagekit/image.h"
#include "picture/picture_work_folder.h"

// Decodes an AVIF file to an 8-bit PNG in `work`; returns its path, or an empty path with a
// message in `error`.
std::filesystem::path DecodeAvif(const std::filesystem::path& source, const picture::PictureWorkFolder& work,
                                 std::string& error, const std::atomic<bool>* cancel = nullptr);

// Loads an AVIF file into the image (the thumbnail flag changes nothing); false with the
// image emptied and its last error set when no picture came out. Setting *cancel stops
// avifdec.
bool LoadAvifImage(const std::filesystem::path& source, CxImage& image, bool thumbnail,
                   const std::atomic<bool>* cancel = nullptr);
