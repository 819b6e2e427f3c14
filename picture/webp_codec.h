// WebP pictures through Debian's outside converters: dwebp to read, cwebp to write.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imagekit/image.h"
#include "imagekit/ops/shrink_on_load.h"
#include "picture/picture_work_folder.h"

// Decodes a WebP file (the first frame of an animation) to a PPM, or a PAM when it may carry
// alpha (kFormatPnm: LoadConvertedPicture reads both), in `work`; returns its path, or an
// empty path with a message in `error`. A non-zero `scaled` width has the decoder scale while
// it decodes (its area-averaging scaler), to that size, a height of 0 keeping the aspect.
std::filesystem::path DecodeWebp(const std::filesystem::path& source, const picture::PictureWorkFolder& work,
                                 imagekit::PictureSize scaled, std::string& error,
                                 const std::atomic<bool>* cancel = nullptr);

// Encodes a PNG file as WebP at the encoder's default quality and writes it whole over
// destination; false with a message in `error`, leaving destination as it was.
bool EncodeWebp(const std::filesystem::path& png, const std::filesystem::path& destination, std::string& error,
                const std::atomic<bool>* cancel = nullptr);

// The picture encoded as WebP (through a PNG of the kit) into `webp`.
bool EncodeWebpBytes(CxImage& image, std::vector<std::uint8_t>& webp, std::string& error);
