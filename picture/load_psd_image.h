// Loads a Photoshop document's composite picture into an image of the kit.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>

#include "imagekit/image.h"

// Fills the image with the file's composite picture at 24 bits. False, with the image
// emptied and its last error set, when the file cannot be read or converted, or its pixel
// data end early or are damaged (logged). The reading stops when `abortFlag` is set.
bool LoadPsdImage(const std::filesystem::path& path, CxImage& image, const std::atomic<bool>* abortFlag = nullptr);
// The same for a file's bytes in memory.
bool LoadPsdImage(std::span<const std::uint8_t> bytes, CxImage& image, const std::atomic<bool>* abortFlag = nullptr);
