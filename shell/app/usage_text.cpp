/*
 * Builds the converter's usage text by joining fixed pieces with the executable's file name set
 * between each pair.
 */
#include "shell/app/usage_text.h"

namespace {

// The text between the places of the file name.
constexpr std::wstring_view kPieces[] = {
    L"Usage of command line converter:\r\n",
    L" -in \"inputFile\" -out \"outputFolder\" [options]\r\n"
    L"Where [options] are\r\n"
    L"-w Width:\twidth of the resulting image in pixels\r\n"
    L"-h Height:\theight of the resulting image in pixels\r\n"
    L"-outformat [jpeg|gif|bmp|png|pcx|tif|tga]:\tformat of output image\r\n"
    L"-aspect:\tMaintain original aspect ratio\r\n"
    L"-switchSides:\tSwitch width and height to match long sides\r\n"
    L"-smartCrop:\tSmart cropping\r\n"
    L"-heightPriority:\tPredefine height\r\n"
    L"-notSmaller:\tDo not resize when original size is less then a new one\r\n"
    L"-autorotate:\tAutorotate image using Exif information\r\n"
    L"-grayscale:\tConvert to grayscale\r\n"
    L"-cw Canvas Width:\tEnable the canvas resizing. Width of the canvas for resulting image.\r\n"
    L"-ch Canvas Height:\tEnable the canvas resizing. Height of the canvas for resulting image.\r\n"
    L"-cc Canvas Color:\tEnable the canvas resizing. Color of the canvas (In #RRGGBB format, #FF0000 - Red). Default value is #FFFFFF - White.\r\n"
    L"-autobalance:\tAuto-balance\r\n"
    L"-interpolation:\tInterpolation mode (1-18, see program help for details)\r\n"
    L"-suffix Suffix:\tRename output file - add a suffix\r\n"
    L"-------------\r\n"
    L"Examples\r\n"
    L"1) ",
    L" -in \"c:\\in\\file.jpg\" -out \"d:\\results\" -w 1024 -h 768 -aspect -notSmaller\r\n"
    L"2) ",
    L" -in \"c:\\in\\file.jpg\" -out \"d:\\results\" -aspect -outformat png -autorotate\r\n"
    L"3) ",
    L" -in \"c:\\in\\file.jpg\" -out \"d:\\results\" -aspect -w 800 -h 600 -cw 800 -ch 600 -cc #FFFFFF",
};

}  // namespace

// Five pieces give four places for the name: after the header, and in front of the synopsis and
// each of the three examples. With the name "conv", the second line begins "conv -in" and the
// first example reads "1) conv -in ...".
std::wstring ConverterUsageText(std::wstring_view exeFileName) {
  std::wstring text(kPieces[0]);
  // Starts at 1 because the header comes before the first name. The name is appended before each
  // later piece, so the text never ends with a bare name.
  for (std::size_t i = 1; i < std::size(kPieces); ++i) {
    text += exeFileName;
    text += kPieces[i];
  }
  return text;
}
