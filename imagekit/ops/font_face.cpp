/*
 * Finds a font file through fontconfig from a record's family, weight and slant, then opens it
 * with FreeType at the em size that the record's height asks for. Open works out the line metrics
 * and stroke positions once, in whole pixels, and hands the FreeType library and face to a
 * FontFace through Handles. Advance and Render both load into the face's one glyph slot, so each
 * call overwrites what the previous call loaded.
 */
#include "imagekit/ops/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text.h"

namespace imagekit {
namespace {

constexpr std::int32_t kDefaultEmPixels = 16;
// Larger characters would need glyph bitmaps of hundreds of megabytes.
constexpr std::int32_t kMaxEmPixels = 8192;
constexpr std::int32_t kRegularWeight = 400;

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// 26.6 fixed point to whole pixels, rounded.
std::int32_t Pixels(long value) { return static_cast<std::int32_t>((value + 32) >> 6); }

}  // namespace

// The destructor frees the face before the library it came from; either may still be null when
// Open failed partway.
struct FontFace::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Handles() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::optional<FontFile> FindFontFile(const TextFont& font) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  const std::string family = platform::WideToUtf8(font.faceName);
  if (!family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // A weight of zero or less means regular (400); other weights are clamped to 1..1000 before
  // fontconfig converts them to its own scale.
  const int weight = font.weight > 0 ? std::clamp(font.weight, 1, 1000) : kRegularWeight;
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return std::nullopt;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  FontFile found{std::filesystem::path(reinterpret_cast<const char*>(file)), 0};
  // The result of this lookup is not checked; the index starts at 0, the first face in the file.
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.index);
  return found;
}

// A negative height asks for the em directly: -12 gives 12, and the lowest int32 maps to the
// highest so that negating cannot overflow. Zero gives 16. A positive height is a whole line and
// is scaled to the em: height 20, 2048 units per em, ascender 1854 and descender -434 give a cell
// of 2288, and 20*2048/2288 is about 17.9, so 18. The result is never below 1.
std::int32_t EmPixels(std::int32_t height, int unitsPerEm, int ascender, int descender) {
  if (height < 0) return height == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -height;
  if (height == 0) return kDefaultEmPixels;
  const int cell = ascender - descender;
  if (unitsPerEm <= 0 || cell <= 0) return height;
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(static_cast<double>(height) * unitsPerEm / cell)));
}

FontFace::FontFace(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
FontFace::FontFace(FontFace&&) noexcept = default;
FontFace& FontFace::operator=(FontFace&&) noexcept = default;
FontFace::~FontFace() = default;

std::optional<FontFace> FontFace::Open(const TextFont& font, std::string& error) {
  const std::optional<FontFile> file = FindFontFile(font);
  if (!file) {
    error = "no font matches \"" + platform::WideToUtf8(font.faceName) + "\"";
    return std::nullopt;
  }
  auto handles = std::make_unique<Handles>();
  if (FT_Init_FreeType(&handles->library) != 0) {
    error = "the font engine cannot start";
    return std::nullopt;
  }
  if (FT_New_Face(handles->library, file->path.c_str(), file->index, &handles->face) != 0 ||
      !FT_IS_SCALABLE(handles->face)) {
    error = "cannot open font " + file->path.string();
    return std::nullopt;
  }
  FT_Face face = handles->face;
  const std::int32_t em = EmPixels(font.height, face->units_per_EM, face->ascender, face->descender);
  // Sizes above kMaxEmPixels are refused before FreeType is asked to set them, including the
  // highest int32 that EmPixels can return.
  if (em > kMaxEmPixels || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) {
    error = "font size " + std::to_string(em) + " is refused";
    return std::nullopt;
  }
  FontFace opened(std::move(handles));
  const FT_Size_Metrics& metrics = face->size->metrics;
  opened.ascent_ = Pixels(metrics.ascender);
  // FreeType's descender is negative below the baseline, so negating it gives a positive pixel
  // count.
  opened.descent_ = -Pixels(metrics.descender);
  const FT_Fixed scale = metrics.y_scale;
  opened.strokeThickness_ = std::max(1, Pixels(FT_MulFix(face->underline_thickness, scale)));
  // underline_position is negative below the baseline, so negating it gives a downward row offset;
  // each stroke value is at least one pixel.
  opened.underlineOffset_ = std::max(1, -Pixels(FT_MulFix(face->underline_position, scale)));
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Without an OS/2 strike-out position, a quarter of the ascender is used; negating the scaled
  // value puts this stroke above the baseline.
  const long strikeOut = os2 && os2->yStrikeoutPosition > 0 ? os2->yStrikeoutPosition : face->ascender / 4;
  opened.strikeOutOffset_ = -Pixels(FT_MulFix(strikeOut, scale));
  return opened;
}

long FontFace::Advance(char32_t character) {
  if (FT_Load_Char(handles_->face, character, FT_LOAD_DEFAULT) != 0) return 0;
  return handles_->face->glyph->advance.x;
}

bool FontFace::Render(char32_t character, bool smooth, GlyphImage& glyph) {
  const FT_Int32 flags = FT_LOAD_RENDER | (smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  if (FT_Load_Char(handles_->face, character, flags) != 0) return false;
  const FT_GlyphSlot slot = handles_->face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<std::int32_t>(bitmap.width);
  glyph.rows = static_cast<std::int32_t>(bitmap.rows);
  glyph.coverage.assign(std::size_t{bitmap.width} * bitmap.rows, 0);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
    std::uint8_t* out = glyph.coverage.data() + std::size_t{row} * bitmap.width;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Mono bitmaps pack eight pixels into a byte, most significant bit first: column 10 reads
        // bit 0x20 of byte 1.
        out[column] = (line[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
      } else {
        out[column] = line[column];
      }
    }
  }
  return true;
}

}  // namespace imagekit
