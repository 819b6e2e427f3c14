/*
 * Turns one IFD entry's value into the text the tag lister shows. ExifValueText wraps the entry in
 * EntryValues, which reads each value in the block's byte order through IfdValue. A tag with value
 * names goes through NamedValuesText. Otherwise the tag's format selector OR-ed with the entry
 * type picks one case: plain numbers, printable characters, or the aperture, exposure-time,
 * shutter-speed, focal-length and maker-note forms. The tag's unit is appended to whatever text
 * results.
 */
#include "picture/exif/exif_value_text.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "picture/exif/append_format.h"

namespace picture::exif {
namespace {

// TIFF value types; plain numbers, so that a format selector can be OR-ed with them.
constexpr std::uint32_t kByte = 1;
constexpr std::uint32_t kAscii = 2;
constexpr std::uint32_t kShort = 3;
constexpr std::uint32_t kLong = 4;
constexpr std::uint32_t kRational = 5;
constexpr std::uint32_t kSignedByte = 6;
constexpr std::uint32_t kUndefined = 7;
constexpr std::uint32_t kSignedShort = 8;
constexpr std::uint32_t kSignedLong = 9;
constexpr std::uint32_t kSignedRational = 10;

// Reads the values of one entry in the block's byte order.
class EntryValues {
 public:
  // The entry is held by reference, so an EntryValues must not outlive the IfdEntry it was built
  // from; in ExifValueText both live only for the call.
  EntryValues(Bytes tiff, bool bigEndian, const IfdEntry& entry) : tiff_(tiff), big_(bigEndian), entry_(entry) {}

  std::uint32_t Unsigned(std::size_t index, std::size_t bytes) const {
    return IfdValue(tiff_, entry_, index, bytes, big_);
  }
  std::int32_t Signed(std::size_t index, std::size_t bytes) const {
    const std::uint32_t value = Unsigned(index, bytes);
    // Sign-extends from the read width: a 1-byte 0xFF reads as 255 unsigned and comes back as -1,
    // and a 2-byte 0x8000 comes back as -32768.
    if (bytes == 1) return static_cast<std::int8_t>(value);
    if (bytes == 2) return static_cast<std::int16_t>(value);
    return static_cast<std::int32_t>(value);
  }
  // Numerator over denominator (signed for SRATIONAL); a zero denominator gives the largest double.
  double Rational(std::size_t index) const {
    // Rational number i occupies the 4-byte values 2i and 2i+1. For SRATIONAL both halves are
    // sign-extended, so 0xFFFFFFFF over 2 gives -0.5 rather than a huge positive number.
    const bool isSigned = entry_.type == kSignedRational;
    const double numerator = isSigned ? Signed(2 * index, 4) : Unsigned(2 * index, 4);
    const double denominator = isSigned ? Signed(2 * index + 1, 4) : Unsigned(2 * index + 1, 4);
    return denominator == 0 ? DBL_MAX : numerator / denominator;
  }
  // The unsigned denominator of the first rational only, as the exposure-time form needs.
  std::uint32_t Denominator() const { return Unsigned(1, 4); }

 private:
  Bytes tiff_;
  bool big_;
  const IfdEntry& entry_;
};

// Clamps before casting, because converting an out-of-range double to int is undefined. The
// negated comparison also sends NaN to INT32_MIN, and DBL_MAX from a zero denominator becomes
// INT32_MAX.
std::int32_t TruncateToInt32(double value) {
  if (!(value > INT32_MIN)) return INT32_MIN;
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<std::int32_t>(value);
}

// One value of an entry with value names, read by its type.
std::int32_t NamedValue(const EntryValues& values, std::uint32_t type, std::size_t index) {
  switch (type) {
    case kByte:
    case kUndefined:
      return static_cast<std::int32_t>(values.Unsigned(index, 1));
    case kShort:
      return static_cast<std::int32_t>(values.Unsigned(index, 2));
    case kSignedByte:
      return values.Signed(index, 1);
    case kSignedShort:
      return values.Signed(index, 2);
    case kLong:
    case kSignedLong:
      return values.Signed(index, 4);
    case kRational:
    case kSignedRational:
      // Rounds to nearest by adding 0.5 and truncating toward zero: 5/2 gives 3, while -5/2 gives
      // -2.
      return TruncateToInt32(values.Rational(index) + 0.5);
    default:
      // An unknown type reads as INT32_MIN, which matches a name only if a name lists that exact
      // value.
      return INT32_MIN;
  }
}

std::string NamedValuesText(const EntryValues& values, const IfdEntry& entry, const ExifValueNames& names) {
  std::string text;
  // A type without a size has no values in the block: it shows as one unknown value.
  const std::uint64_t count = TiffTypeSize(entry.type) == 0 ? std::min<std::uint32_t>(entry.count, 1) : entry.count;
  // Each value's text is concatenated with no separator of its own. An unmatched value without an
  // "otherwise" text is written with blanks around it.
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::int32_t value = NamedValue(values, entry.type, static_cast<std::size_t>(i));
    const auto found = std::find_if(names.names.begin(), names.names.end(),
                                    [value](const ExifValueName& name) { return name.value == value; });
    if (found != names.names.end()) {
      text += found->text;
    } else if (names.otherwise) {
      text += *names.otherwise;
    } else {
      AppendFormat(text, " %d ", value);
    }
  }
  return text;
}

std::string ApertureText(double apex) {
  // The APEX value Av gives the f-number 2^(Av/2), rounded to one decimal. For example, Av 5 gives
  // 5.657, then 5.7, shown as "F5.7"; Av 7 gives 11.3, which %.2g prints as "F11".
  const double fNumber = std::floor(std::pow(2.0, apex / 2) * 10 + 0.5) / 10;
  std::string text;
  AppendFormat(text, "F%.2g", fNumber);
  return text;
}

std::string ShutterSpeedText(double apex) {
  // The exposure time is 2^-Tv seconds. A huge Tv, such as DBL_MAX from a zero denominator,
  // underflows to 0 and skips the fraction form, which avoids dividing by zero.
  const double seconds = std::pow(2.0, -apex);
  std::string text;
  if (seconds != 0 && seconds <= 0.5) {
    // Times of half a second or less show as 1/N with N rounded to two significant digits: Tv 6.9
    // gives 0.00837 s, so 1/119.4 rounds to 120 and prints "1/120 ". Longer times print in seconds
    // with %.4g, so Tv -1 gives "2 ".
    const double fraction = RoundToSignificant(1 / seconds, 2);
    if (fraction == std::floor(fraction) && fraction <= INT_MAX) {
      AppendFormat(text, "1/%d ", static_cast<int>(fraction));
      return text;
    }
  }
  AppendFormat(text, "%.4g ", seconds);
  return text;
}

}  // namespace

// Zero, infinities and NaN come back unchanged, since log10 of them is no usable exponent.
// Otherwise step is the place value of the last kept digit: 123.456 to 4 digits has exponent 2, so
// step is 10^(2+1-4) = 0.1 and the result is 123.5.
double RoundToSignificant(double x, int digits) {
  if (x == 0 || !std::isfinite(x)) return x;
  const double step = std::pow(10.0, std::floor(std::log10(std::fabs(x))) + 1 - digits);
  return std::copysign(std::round(std::fabs(x) / step) * step, x);
}

std::string ExifValueText(Bytes tiff, bool bigEndian, const IfdEntry& entry, const ExifTag& tag,
                          const MakerNoteLister& listMakerNote) {
  const EntryValues values(tiff, bigEndian, entry);
  // Value names take precedence over any format selector.
  if (tag.valueNames) return NamedValuesText(values, entry, *tag.valueNames);
  std::string text;
  // valueBytes bounds the byte and character loops directly; the short loop runs over half of it.
  const std::size_t bytes = static_cast<std::size_t>(entry.valueBytes);
  // The selector OR-ed with the type picks the case; any pair not listed prints a format error
  // with the type in hex.
  switch (tag.selector | entry.type) {
    case kByte:
    case kSignedByte:
      for (std::size_t i = 0; i < bytes; ++i) {
        AppendFormat(text, "%d ", entry.type == kByte ? static_cast<int>(values.Unsigned(i, 1)) : values.Signed(i, 1));
      }
      break;
    case kAscii:
    case kUndefined:
      for (std::size_t i = 0; i < bytes; ++i) {
        const auto c = static_cast<char>(values.Unsigned(i, 1));
        // Keeps only printable ASCII, so NUL terminators, control bytes and bytes from 0x7F up are
        // dropped.
        if (c >= 0x20 && c < 0x7F) text += c;
      }
      text += ' ';
      break;
    case kShort:
    case kSignedShort:
      for (std::size_t i = 0; i < bytes / 2; ++i) {
        AppendFormat(text, "%d ", entry.type == kShort ? static_cast<int>(values.Unsigned(i, 2)) : values.Signed(i, 2));
      }
      break;
    // LONG, SLONG and the rational forms show only the first value, whereas the byte and short
    // forms show every value.
    case kLong:
      AppendFormat(text, "%u ", values.Unsigned(0, 4));
      break;
    case kSignedLong:
      AppendFormat(text, "%d ", values.Signed(0, 4));
      break;
    case kRational:
    case kSignedRational:
      AppendFormat(text, "%g ", values.Rational(0));
      break;
    case kApertureFormat | kRational:
      text = ApertureText(values.Rational(0));
      break;
    case kExposureTimeFormat | kRational:
      // Shows 1 over the denominator alone without reading the numerator, so 1/250 gives "1/250 ".
      AppendFormat(text, "1/%u ", values.Denominator());
      break;
    case kShutterSpeedFormat | kSignedRational:
      text = ShutterSpeedText(values.Rational(0));
      break;
    case kMakerNoteFormat | kUndefined:
      // The maker note is listed only when its first 2-byte value, read in the block's byte order,
      // is 15 or less. Otherwise the text stays empty apart from the unit. The lister receives the
      // entry's valueAt offset.
      if (values.Unsigned(0, 2) <= 15) text = listMakerNote(entry.valueAt);
      break;
    case kFocalLengthFormat | kRational:
      // Rounds to four significant digits, so 18.3456 shows as "18.35 ".
      AppendFormat(text, "%g ", RoundToSignificant(values.Rational(0), 4));
      break;
    default:
      AppendFormat(text, "format error %04X", entry.type);
      break;
  }
  // The unit is appended in every case, including a format error and an empty maker note.
  text += tag.unit;
  return text;
}

}  // namespace picture::exif
