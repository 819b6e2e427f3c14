// Picture-format codes of the imaging kit, shared by every loader and saver.
#pragma once

#include <cstdint>

using ImageFormat = std::int32_t;

namespace imagekit {

// Code 0 is no format: Decode and DecodeAsOrAny take it as a request to try every format.
inline constexpr ImageFormat kFormatUnknown = 0;
inline constexpr ImageFormat kFormatBmp = 1;
inline constexpr ImageFormat kFormatGif = 2;
inline constexpr ImageFormat kFormatJpeg = 3;
inline constexpr ImageFormat kFormatPng = 4;
inline constexpr ImageFormat kFormatIco = 5;
inline constexpr ImageFormat kFormatTiff = 6;
inline constexpr ImageFormat kFormatTga = 7;
inline constexpr ImageFormat kFormatPcx = 8;
inline constexpr ImageFormat kFormatWbmp = 9;
// WMF is recognised but DecodeWmf always fails.
inline constexpr ImageFormat kFormatWmf = 10;
inline constexpr ImageFormat kFormatJp2 = 11;
inline constexpr ImageFormat kFormatJpc = 12;
inline constexpr ImageFormat kFormatPgx = 13;
inline constexpr ImageFormat kFormatPnm = 14;
inline constexpr ImageFormat kFormatRas = 15;
// The codes skip 16 and 18; each one indexes CxImage's 20-entry codec option array, so codes must
// stay below 20.
inline constexpr ImageFormat kFormatMng = 17;
inline constexpr ImageFormat kFormatRaw = 19;

}  // namespace imagekit
