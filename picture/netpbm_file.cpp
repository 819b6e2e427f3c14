/*
 * Reads binary PPM and PAM files with stdio: the header word by word, then the pixels row by row
 * straight into a 24-bit image. Both header readers share NextWord, which consumes the blank after
 * each word, so that after a PPM header the stream stands at the first pixel byte. Before any
 * allocation the header must describe 8-bit RGB or RGBA within the kit's limits, and the file must
 * be long enough for the pixels. PAM's fourth sample goes into an alpha channel.
 */
#include "picture/netpbm_file.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "imagekit/file_bytes.h"
#include "imagekit/image_limits.h"

namespace picture {
namespace {

// A word stops growing at 33 characters; whatever follows stays in the stream and is read as the
// next word.
constexpr std::size_t kLongestWord = 32;

struct NetpbmHeader {
  std::uint32_t width = 0, height = 0, depth = 0, maxValue = 0;
};

// The header's next word: blanks and comments skipped, the blank that ends it consumed.
std::string NextWord(std::FILE* file) {
  int c = std::getc(file);
  for (;;) {
    if (c == '#') {
      while (c != EOF && c != '\n') c = std::getc(file);
    } else if (c != EOF && std::isspace(c)) {
      c = std::getc(file);
    } else {
      break;
    }
  }
  std::string word;
  // The character that ends the word is read and dropped rather than pushed back, which is what
  // places the stream at the pixel data.
  while (c != EOF && !std::isspace(c) && word.size() <= kLongestWord) {
    word.push_back(static_cast<char>(c));
    c = std::getc(file);
  }
  return word;
}

bool ReadNumber(std::FILE* file, std::uint32_t& value) {
  const std::string word = NextWord(file);
  const auto [end, code] = std::from_chars(word.data(), word.data() + word.size(), value);
  // An empty word, trailing non-digits such as "12x", or a value beyond 32 bits all fail.
  return code == std::errc() && end == word.data() + word.size() && !word.empty();
}

bool ReadPpmHeader(std::FILE* file, NetpbmHeader& header) {
  // PPM always holds three samples per pixel.
  header.depth = 3;
  return ReadNumber(file, header.width) && ReadNumber(file, header.height) && ReadNumber(file, header.maxValue);
}

bool ReadPamHeader(std::FILE* file, NetpbmHeader& header) {
  // At most 16 words are read, each unknown key or value counting as one; an empty word means the
  // file ended.
  for (int words = 0; words < 16; ++words) {
    const std::string word = NextWord(file);
    if (word == "ENDHDR") return true;
    if (word == "WIDTH" && !ReadNumber(file, header.width)) return false;
    if (word == "HEIGHT" && !ReadNumber(file, header.height)) return false;
    if (word == "DEPTH" && !ReadNumber(file, header.depth)) return false;
    if (word == "MAXVAL" && !ReadNumber(file, header.maxValue)) return false;
    // TUPLTYPE's value is read and ignored.
    if (word == "TUPLTYPE") NextWord(file);
    if (word.empty()) return false;
  }
  return false;
}

bool ReadRows(std::FILE* file, const NetpbmHeader& header, CxImage& image) {
  const std::size_t width = header.width;
  if (header.depth == 3) {
    for (std::uint32_t y = 0; y < header.height; ++y) {
      if (std::fread(image.GetRow(y), 3, width, file) != width) return false;
    }
    return true;
  }
  // An alpha channel is created only for depth 4.
  image.AlphaCreate();
  // One row buffer is reused for every row, so the RGBA data is never held whole.
  std::vector<std::uint8_t> row(width * 4);
  for (std::uint32_t y = 0; y < header.height; ++y) {
    if (std::fread(row.data(), 4, width, file) != width) return false;
    std::uint8_t* rgb = image.GetRow(y);
    std::uint8_t* alpha = image.GetAlphaRow(y);
    for (std::size_t x = 0; x < width; ++x) {
      rgb[x * 3] = row[x * 4];
      rgb[x * 3 + 1] = row[x * 4 + 1];
      rgb[x * 3 + 2] = row[x * 4 + 2];
      alpha[x] = row[x * 4 + 3];
    }
  }
  return true;
}

}  // namespace

bool LoadNetpbmFile(const std::filesystem::path& path, CxImage& image, std::string& error) {
  std::uint64_t size = 0;
  const imagekit::FileHandle file = imagekit::OpenFileForSteps(path, size);
  if (!file) {
    error = "cannot read " + path.string();
    return false;
  }
  const std::string kind = NextWord(file.get());
  NetpbmHeader header;
  // Any kind other than P6 or P7 fails here.
  const bool read = kind == "P6" ? ReadPpmHeader(file.get(), header) : kind == "P7" && ReadPamHeader(file.get(), header);
  if (!read || header.maxValue != 255 || (header.depth != 3 && header.depth != 4)) {
    error = "PNM: not an 8-bit RGB or RGBA picture";
    return false;
  }
  if (!imagekit::CheckImageSize(header.width, header.height, error)) {
    error = "PNM: " + error;
    return false;
  }
  const long at = std::ftell(file.get());
  // For example, 1000 x 800 at depth 4 needs 3,200,000 bytes after the header; 64 bits keep the
  // product from overflowing.
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height * header.depth;
  if (at < 0 || size - static_cast<std::uint64_t>(at) < pixels) {
    error = "PNM: file is truncated";
    return false;
  }
  image.Destroy();
  if (!image.Create(header.width, header.height, 24)) {
    error = image.GetLastError();
    return false;
  }
  // A short read empties the image again, so no partly filled picture is handed out.
  if (!ReadRows(file.get(), header, image)) {
    image.Destroy();
    error = "PNM: file is truncated";
    return false;
  }
  image.SetType(imagekit::kFormatPnm);
  return true;
}

}  // namespace picture
