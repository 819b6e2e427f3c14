/*
 * Holds what the lister knows about EXIF tags, as one constant array searched by id. Each entry is
 * built by one of three helpers. Named covers tags formatted by their TIFF type, with an optional
 * unit and format selector. WithNames covers tags whose number is shown through a value-name
 * table, and Offset covers tags whose value is a position the lister stores instead of showing.
 * Each value-name table pairs numbers with text and is wrapped in an ExifValueNames, which also
 * says what to show for a number the table lacks.
 */
#include "picture/exif/exif_tag_table.h"

#include <algorithm>
#include <iterator>

namespace picture::exif {
namespace {

// Value-name tables for the WithNames tags. Each pair maps one stored number to its text; a number
// not listed falls back to the wrapper's otherwise text, or else to the number itself.
constexpr ExifValueName kCompression[] = {{1, "uncompressed"}, {6, "JPEG"}};
constexpr ExifValueName kPhotometric[] = {{2, "RGB"}, {6, "YCbCr"}};
// All eight orientation values are named here, and the wrapper below shows "undefined" for any
// other value.
constexpr ExifValueName kOrientationValues[] = {{1, "top left"},     {2, "top right"},    {3, "bottom right"},
                                          {4, "bottom left"},  {5, "left top"},     {6, "right top"},
                                          {7, "right bottom"}, {8, "left bottom"}};
// Shared by Resolution unit and FocalPlane Res unit, so a change here alters both rows.
constexpr ExifValueName kResolutionUnitValues[] = {{2, "inch L"}, {3, "centimeter L"}};
constexpr ExifValueName kPositioning[] = {{1, "centered L"}, {2, "co-sited L"}};
constexpr ExifValueName kExposureProgram[] = {
    {1, "Manual"},
    {2, "Normal program"},
    {3, "Aperture priority"},
    {4, "Shutter priority"},
    {5, "Creative program (biased toward depth of field)"},
    {6, "Action program (biased toward fast shutter speed)"},
    {7, "Portrait mode"},
    {8, "Landscape mode"}};
// 0 has an entry with empty text, so it is named rather than shown as the number 0.
constexpr ExifValueName kComponent[] = {{0, ""}, {1, "Y"}, {2, "Cb"}, {3, "Cr"}, {4, "R"}, {5, "G"}, {6, "B"}};
// Brightness and Exposure bias both use this table; values below -2 or above 5 show as numbers.
constexpr ExifValueName kBrightness[] = {{-2, "1/4 fl"}, {-1, "1/2 fl"}, {0, "1 fl"},  {1, "2 fl"},
                                         {2, "4 fl"},    {3, "8 fl"},    {4, "15 fl"}, {5, "30 fl"}};
constexpr ExifValueName kMetering[] = {{1, "Average"},   {2, "CenterWeightedAverage"}, {3, "Spot"},
                                       {4, "MultiSpot"}, {5, "Pattern"},               {6, "Partial"}};
// Values in the gaps, such as 5 to 8 and 16, have no entry and show as numbers.
constexpr ExifValueName kLightSource[] = {{0, "unknown"},
                                          {1, "Daylight"},
                                          {2, "Fluorescent"},
                                          {3, "Tungsten"},
                                          {4, "Flash"},
                                          {9, "Fine weather"},
                                          {10, "Cloudy weather"},
                                          {11, "Shade"},
                                          {12, "Daylight fluo (D5700-7100K)"},
                                          {13, "Day white fluo (N4600-5400K)"},
                                          {14, "Cool white fluo (W3900-4500K)"},
                                          {15, "White fluo (WW3200-3700K)"},
                                          {17, "Standard light A"},
                                          {18, "Standard light B"},
                                          {19, "Standard light C"},
                                          {20, "D55"},
                                          {21, "D65"},
                                          {22, "D75"},
                                          {23, "D50"},
                                          {24, "ISO Studio Tungsten"}};
// Only the listed combinations of Flash bits get a name; any other combination shows as its
// number.
constexpr ExifValueName kFlash[] = {
    {0, "Flash did not fire"},
    {1, "Flash fired"},
    {5, "Strobe return light not detected"},
    {7, "Strobe return light detected"},
    {9, "Flash fired, compulsory flash mode"},
    {13, "Flash fired, compulsory flash mode, return light not detected"},
    {15, "Flash fired, compulsory flash mode, return light detected"},
    {16, "Flash did not fire, compulsory flash mode"},
    {24, "Flash did not fire, auto mode"},
    {25, "Flash fired, auto mode"},
    {29, "Flash fired, auto mode, return light not detected"},
    {31, "Flash fired, auto mode, return light detected"},
    {32, "No flash function"},
    {65, "Flash fired, red-eye reduction mode"},
    {69, "Flash fired, red-eye reduction mode, return light not detected"},
    {71, "Flash fired, red-eye reduction mode, return light detected"},
    {73, "Flash fired, compulsory flash mode, red-eye"},
    {77, "Flash fired, compulsory flash mode, red-eye, return light not detected"},
    {79, "Flash fired, Compulsory flash mode, red-eye, return light detected"},
    {89, "Flash fired, auto flash mode, red-eye"},
    {93, "Flash fired, auto mode, red-eye, return light not detected"},
    {95, "Flash fired, auto mode, red-eye, return light detected"}};
// The only table here with a negative value; whether a stored value matches -1 depends on how
// ExifValueText compares it.
constexpr ExifValueName kColourSpace[] = {{1, "sRGB"}, {-1, "uncalibred"}};
constexpr ExifValueName kSensing[] = {{1, "not defined"},
                                      {2, "One-chip color area sensor"},
                                      {3, "Two-chip color area sensor"},
                                      {4, "Three-chip color area sensor"},
                                      {5, "Color sequential area sensor"},
                                      {7, "Trilinear sensor"},
                                      {8, "Color sequential linear sensor"}};
// This table and the next each name a single value; every other value shows as a number.
constexpr ExifValueName kFileSource[] = {{3, "DSC - Digital still camera"}};
constexpr ExifValueName kSceneType[] = {{1, "A directly photographed image"}};
constexpr ExifValueName kCustomRendered[] = {{0, "Normal process"}, {1, "Custom process"}};
constexpr ExifValueName kExposureMode[] = {{0, "Auto"}, {1, "Manual"}, {2, "Bracket"}};
constexpr ExifValueName kWhiteBalance[] = {{0, "Auto"}, {1, "Manual"}};
constexpr ExifValueName kSceneCapture[] = {{0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night scene"}};
constexpr ExifValueName kGainControl[] = {
    {0, "None"}, {1, "Low gain up"}, {2, "High gain up"}, {3, "Low gain down"}, {4, "High gain down"}};
// Shared by Contrast and Sharpness, which use the same three names.
constexpr ExifValueName kContrast[] = {{0, "Normal"}, {1, "Soft"}, {2, "Hard"}};
constexpr ExifValueName kSaturation[] = {{0, "Normal"}, {1, "Low saturation"}, {2, "High saturation"}};
constexpr ExifValueName kSubjectDistance[] = {{0, "unknown"}, {1, "Macro"}, {2, "Close view"}, {3, "Distant view"}};

// Every wrapper here passes std::nullopt except Orientation's, so only Orientation shows
// "undefined" for a value outside its table; every other wrapper shows the number.
const ExifValueNames kCompressionNames{kCompression, std::nullopt};
const ExifValueNames kPhotometricNames{kPhotometric, std::nullopt};
const ExifValueNames kOrientationNames{kOrientationValues, "undefined"};
const ExifValueNames kResolutionUnitNames{kResolutionUnitValues, std::nullopt};
const ExifValueNames kPositioningNames{kPositioning, std::nullopt};
const ExifValueNames kExposureProgramNames{kExposureProgram, std::nullopt};
const ExifValueNames kComponentNames{kComponent, std::nullopt};
const ExifValueNames kBrightnessNames{kBrightness, std::nullopt};
const ExifValueNames kMeteringNames{kMetering, std::nullopt};
const ExifValueNames kLightSourceNames{kLightSource, std::nullopt};
const ExifValueNames kFlashNames{kFlash, std::nullopt};
const ExifValueNames kColourSpaceNames{kColourSpace, std::nullopt};
const ExifValueNames kSensingNames{kSensing, std::nullopt};
const ExifValueNames kFileSourceNames{kFileSource, std::nullopt};
const ExifValueNames kSceneTypeNames{kSceneType, std::nullopt};
const ExifValueNames kCustomRenderedNames{kCustomRendered, std::nullopt};
const ExifValueNames kExposureModeNames{kExposureMode, std::nullopt};
const ExifValueNames kWhiteBalanceNames{kWhiteBalance, std::nullopt};
const ExifValueNames kSceneCaptureNames{kSceneCapture, std::nullopt};
const ExifValueNames kGainControlNames{kGainControl, std::nullopt};
const ExifValueNames kContrastNames{kContrast, std::nullopt};
const ExifValueNames kSaturationNames{kSaturation, std::nullopt};
const ExifValueNames kSubjectDistanceNames{kSubjectDistance, std::nullopt};

// Named leaves valueNames null and offsetSlot empty, so the entry gets a row formatted by its TIFF
// type, with selector OR-ed in when one is given.
ExifTag Named(std::uint16_t id, std::string_view name, std::string_view unit = {}, std::uint32_t selector = kPlainFormat) {
  return ExifTag{id, selector, unit, nullptr, name, std::nullopt};
}
// The entry keeps a pointer to names, which must outlive kTags; the wrappers above have static
// storage in this file and do.
ExifTag WithNames(std::uint16_t id, std::string_view name, const ExifValueNames& names) {
  return ExifTag{id, kPlainFormat, {}, &names, name, std::nullopt};
}
// Offset entries have an empty name and a set offsetSlot, so ListDirectory stores their value in
// that slot and lists no row.
ExifTag Offset(std::uint16_t id, ExifOffsetSlot slot) { return ExifTag{id, kPlainFormat, {}, nullptr, {}, slot}; }

// Ids are unsorted and FindExifTag scans from the front, so for a repeated id the first entry
// would win. 0x0201 and 0xA005 both fill the thumbnail offset slot, and when a directory holds
// both, the later entry's value stays. The maker-note tag has an empty name and kMakerNoteFormat,
// which ties its value to the maker-note lister.
const ExifTag kTags[] = {
    Named(0x0006, "Image Type"),
    Named(0x0007, "Firmware Version"),
    Named(0x0008, "Image number"),
    Named(0x0009, "Owner name"),
    Named(0x000C, "Camera serial number"),
    Named(0x0100, "Image Width", "pixels"),
    Named(0x0101, "Image Height", "pixels"),
    Named(0x0102, "Bits per colors", "bits"),
    WithNames(0x0103, "Compression", kCompressionNames),
    WithNames(0x0106, "Photometric interpret.", kPhotometricNames),
    Named(0x011C, "Planar configuration"),
    Named(0x010E, "Image description"),
    Named(0x010F, "Maker"),
    Named(0x0110, "Model"),
    Offset(0x0111, kStripSlot),
    WithNames(0x0112, "Orientation", kOrientationNames),
    Named(0x0115, "Samples per pixel"),
    Named(0x0116, "ROWS_PER_STRIP"),
    Named(0x0117, "STRIP_BYTE_COUNTS"),
    Named(0x011A, "X Resolution"),
    Named(0x011B, "Y Resolution"),
    WithNames(0x0128, "Resolution unit", kResolutionUnitNames),
    Named(0x0131, "Software"),
    Named(0x0132, "DateTime"),
    Named(0x013E, "White point"),
    Named(0x013F, "Primary Chromaticities"),
    Offset(0x0201, kThumbnailOffsetSlot),
    Offset(0x0202, kThumbnailLengthSlot),
    Named(0x0211, "YCBCR_Coefficients"),
    Named(0x0212, "YCbCr sub Sampling"),
    WithNames(0x0213, "YCbCr_Positioning", kPositioningNames),
    Named(0x0214, "Reference Black White"),
    Named(0x8298, "Copyright"),
    Named(0x829A, "Exposure time", "seconds", kExposureTimeFormat),
    Named(0x829D, "Fnumber"),
    Offset(0x8769, kExifDirectorySlot),
    WithNames(0x8822, "Exposure program", kExposureProgramNames),
    Offset(0x8825, kGpsDirectorySlot),
    Named(0x8827, "Iso speed rating"),
    Named(0x9000, "EXIF Version"),
    Named(0x9003, "Org. dateTime"),
    Named(0x9004, "Digit. dateTime"),
    WithNames(0x9101, "Component config.", kComponentNames),
    Named(0x9102, "Compressed BPP", "bits/pixel "),
    Named(0x9201, "Shutter speed", "seconds", kShutterSpeedFormat),
    Named(0x9202, "Aperture", {}, kApertureFormat),
    WithNames(0x9203, "Brightness", kBrightnessNames),
    WithNames(0x9204, "Exposure bias", kBrightnessNames),
    Named(0x9205, "Max aperture", {}, kApertureFormat),
    Named(0x9206, "Subject distance", "meters"),
    WithNames(0x9207, "Metering mode", kMeteringNames),
    WithNames(0x9208, "Light source", kLightSourceNames),
    WithNames(0x9209, "Flash", kFlashNames),
    Named(0x920A, "Focal length", "mm", kFocalLengthFormat),
    Named(0x927C, "", {}, kMakerNoteFormat),
    Named(0x9286, "User comment"),
    Named(0xA000, "FlashPix Version"),
    WithNames(0xA001, "Color space", kColourSpaceNames),
    Named(0xA002, "EXIF image width"),
    Named(0xA003, "EXIF image height"),
    Named(0xA004, "Related sound file"),
    Offset(0xA005, kThumbnailOffsetSlot),
    Named(0xA20E, "FocalPlane X Res"),
    Named(0xA20F, "FocalPlane Y Res"),
    WithNames(0xA210, "FocalPlane Res unit", kResolutionUnitNames),
    Named(0xA215, "Exposure index"),
    WithNames(0xA217, "Sensing methode", kSensingNames),
    WithNames(0xA300, "File source", kFileSourceNames),
    WithNames(0xA301, "Scene type", kSceneTypeNames),
    WithNames(0xA401, "Custom rendered", kCustomRenderedNames),
    WithNames(0xA402, "Exposure mode", kExposureModeNames),
    WithNames(0xA403, "White balance", kWhiteBalanceNames),
    Named(0xA404, "Digital zoom ratio"),
    Named(0xA405, "Focal length 35mm film"),
    WithNames(0xA406, "Scene capture type", kSceneCaptureNames),
    WithNames(0xA407, "Gain control", kGainControlNames),
    WithNames(0xA408, "Contrast", kContrastNames),
    WithNames(0xA409, "Saturation", kSaturationNames),
    WithNames(0xA40A, "Sharpness", kContrastNames),
    Named(0xA40B, "Device setting"),
    WithNames(0xA40C, "Subject distance", kSubjectDistanceNames),
};

}  // namespace

// A linear scan on each call. An id above 0xFFFF never matches the 16-bit ids and gives null. The
// returned pointer points into kTags, which lives for the whole program.
const ExifTag* FindExifTag(std::uint32_t id) {
  const auto found = std::find_if(std::begin(kTags), std::end(kTags), [id](const ExifTag& tag) { return tag.id == id; });
  return found == std::end(kTags) ? nullptr : &*found;
}

}  // namespace picture::exif
