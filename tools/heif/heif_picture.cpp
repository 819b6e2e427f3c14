/*
 * Decodes one HEIF picture into a CxImage through libheif. A context capped at kSideLimit per side
 * reads the caller's buffer without a copy, and CheckDerivedPictures screens the derived pictures
 * before any handle is taken. The primary or thumbnail handle is then size-checked, refused for
 * alpha when opaqueOnly is set, decoded to interleaved RGB or RGBA, and split into the image's RGB
 * rows and alpha plane. Each libheif object is held by a unique_ptr with its release functor, so
 * every early return frees it. The byte span must outlive the context.
 */
#include "tools/heif/heif_picture.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

#include "imagekit/image_limits.h"
#include "tools/heif/derived_pictures.h"

namespace heiftool {
namespace {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzz builds keep every picture, grids included, within the kit's lowered pixel cap, so
// that a tiny grid file cannot make the decoder fill a huge canvas tile by tile.
constexpr int kSideLimit = 256;
#else
// Outside fuzz builds the cap is the kit's own largest side.
constexpr int kSideLimit = static_cast<int>(imagekit::kMaxImageSide);
#endif

// Deleters that let unique_ptr hand each libheif object back to its matching release call.
struct ContextFree {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleFree {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageFree {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
using Handle = std::unique_ptr<heif_image_handle, HandleFree>;

// Returns true, with a prefixed message in `error`, for any code but Ok. A null message becomes a
// generic one.
bool Failed(const heif_error& result, std::string& error) {
  if (result.code == heif_error_Ok) return false;
  error = std::string("HEIF: ") + (result.message != nullptr ? result.message : "unreadable file");
  return true;
}

// The primary picture, or its first thumbnail when one is asked for and present.
Handle PictureHandle(heif_context* context, bool thumbnail, std::string& error) {
  heif_image_handle* primary = nullptr;
  if (Failed(heif_context_get_primary_image_handle(context, &primary), error)) return nullptr;
  // The primary is wrapped first, so it is released when a thumbnail handle is returned instead.
  Handle handle(primary);
  heif_item_id id = 0;
  // Asks for at most one id. The thumbnail is used only when exactly one comes back.
  if (thumbnail && heif_image_handle_get_list_of_thumbnail_IDs(primary, &id, 1) == 1) {
    heif_image_handle* small = nullptr;
    if (!Failed(heif_image_handle_get_thumbnail(primary, id, &small), error)) return Handle(small);
    // If the thumbnail cannot be fetched, the primary is used and the error is dropped.
    error.clear();
  }
  return handle;
}

bool CopyPixels(const heif_image* decoded, bool alpha, CxImage& image, std::string& error) {
  const int width = heif_image_get_width(decoded, heif_channel_interleaved);
  const int height = heif_image_get_height(decoded, heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
  // CheckImageSize may already have set `error`. The generic message is used only when nothing
  // else said why.
  if (pixels == nullptr || width <= 0 || height <= 0 || !imagekit::CheckImageSize(width, height, error) ||
      !image.Create(width, height, 24)) {
    if (error.empty()) error = "HEIF: the decoder gave no picture";
    return false;
  }
  const int channels = alpha ? 4 : 3;
  if (alpha) image.AlphaCreate();
  for (int y = 0; y < height; ++y) {
    // Rows are addressed by the plane's stride, which may exceed width times channels. The
    // ptrdiff_t cast keeps y * stride from overflowing int.
    const std::uint8_t* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* rgb = image.GetRow(y);
    if (!alpha) {
      // Opaque rows are copied whole, at 3 bytes per pixel.
      std::memcpy(rgb, in, static_cast<std::size_t>(width) * 3);
      continue;
    }
    std::uint8_t* opacity = image.GetAlphaRow(y);
    // Each RGBA pixel's first three bytes go to rgb at x * 3, and its fourth goes to opacity[x].
    for (int x = 0; x < width; ++x, in += channels) {
      std::memcpy(rgb + x * 3, in, 3);
      opacity[x] = in[3];
    }
  }
  return true;
}

}  // namespace

bool DecodeHeifPicture(std::span<const std::uint8_t> bytes, bool thumbnail, CxImage& image, std::string& error,
                       bool opaqueOnly) {
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) {
    error = "HEIF: out of memory";
    return false;
  }
  // The limit is set before reading, so oversized pictures are refused while parsing.
  heif_context_set_maximum_image_size_limit(context.get(), kSideLimit);
  if (Failed(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr), error)) {
    return false;
  }
  // Runs only on files libheif has already parsed, and before any handle is fetched or decoded.
  if (!CheckDerivedPictures(bytes, error)) return false;
  Handle handle = PictureHandle(context.get(), thumbnail, error);
  if (!handle) return false;
  // The handle's own size is checked before decoding. The kit's message gets the HEIF prefix.
  if (!imagekit::CheckImageSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()),
                                error)) {
    error = "HEIF: " + error;
    return false;
  }
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  // Refused before decoding, so no work is spent on a picture that cannot be saved.
  if (alpha && opaqueOnly) {
    error = "HEIF: the picture has an alpha plane, which a JPEG cannot hold";
    return false;
  }
  heif_image* decoded = nullptr;
  // The chroma follows `alpha`, so the plane's channel count matches what CopyPixels expects.
  if (Failed(heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr),
             error)) {
    return false;
  }
  // Owned only after a successful decode, so the decoded image is released on return.
  std::unique_ptr<heif_image, ImageFree> owned(decoded);
  return CopyPixels(decoded, alpha, image, error);
}

}  // namespace heiftool
