// Window ids of the picture pages' and dialogs' controls.
#pragma once

namespace page_ids {

// Resize page.
inline constexpr int kWidthLabel = 1018;
// Ids do not follow the layout order: the width edit's id is below its label's, and the height
// edit's is above its label's.
inline constexpr int kWidthEdit = 1017;
inline constexpr int kWidthUnit = 1021;
inline constexpr int kHeightLabel = 1019;
inline constexpr int kHeightEdit = 1020;
inline constexpr int kHeightUnit = 1022;
inline constexpr int kKeepAspect = 1023;
inline constexpr int kHeightPriority = 1028;
inline constexpr int kSwitchSides = 1024;
inline constexpr int kSmartCrop = 1025;
inline constexpr int kDoNotEnlarge = 1027;
// 1113 is also kAlignCenter of the watermark page. Controls are looked up by id inside one parent
// window, so equal ids stay apart only while their controls never share a parent.
inline constexpr int kCanvasButton = 1113;
// Same value as kCanvasSizes, 1115.
inline constexpr int kSizePresets = 1115;

// Rotate and effects pages.
inline constexpr int kRotateLeft = 1008;
inline constexpr int kRotateRight = 10071;
inline constexpr int kMirror = 1009;
inline constexpr int kFlip = 1010;
inline constexpr int kFreeAngle = 1011;
inline constexpr int kAutoRotate = 1116;
inline constexpr int kGrayscale = 1012;
inline constexpr int kNormalize = 1013;

// Convert page.
inline constexpr int kFormatLabel = 1034;
inline constexpr int kFormat = 1033;
inline constexpr int kOutputGroup = 1145;
inline constexpr int kEachMailRadio = 1146;
inline constexpr int kCombineRadio = 1147;
inline constexpr int kIncludeImages = 1150;
inline constexpr int kMergeSingle = 1152;
inline constexpr int kPageBreak = 1850;

// Tools page.
inline constexpr int kRenameFiles = 1123;
// Same value as kOffsetYLabel, 1105.
inline constexpr int kWatermarks = 1105;

// Angle dialog.
inline constexpr int kAngleLabel = 1084;
inline constexpr int kAngleEdit = 1080;
// Same value as kSmartCrop, 1025.
inline constexpr int kInterpolationLabel = 1025;
inline constexpr int kInterpolation = 1081;
inline constexpr int kOverflowLabel = 1086;
inline constexpr int kOverflow = 1082;
inline constexpr int kKeepSize = 1083;

// Canvas dialog.
inline constexpr int kUseCanvas = 1114;
inline constexpr int kCanvasWidthLabel = 1042;
inline constexpr int kCanvasWidth = 1100;
inline constexpr int kCanvasWidthSpin = 1101;
inline constexpr int kCanvasHeightLabel = 1043;
inline constexpr int kCanvasHeight = 1102;
inline constexpr int kCanvasHeightSpin = 1103;
inline constexpr int kCanvasSizes = 1115;
inline constexpr int kBackColorLabel = 1044;
inline constexpr int kColorSample = 1109;

// Watermark page.
inline constexpr int kPreview = 1104;
inline constexpr int kTextGroup = 1107;
inline constexpr int kText = 1091;
inline constexpr int kAlignLeft = 1112;
inline constexpr int kAlignCenter = 1113;
inline constexpr int kAlignRight = 1114;
inline constexpr int kFont = 1093;
inline constexpr int kFontLabel = 1094;
inline constexpr int kBackgroundBox = 1095;
inline constexpr int kSwatch = 1109;
inline constexpr int kLogoImage = 1110;  // the toolkit takes ids below 32767
inline constexpr int kLogo = 1106;
inline constexpr int kTransparencyLabel = 1102;
inline constexpr int kTransparency = 1047;
inline constexpr int kTransparencyValue = 1103;
inline constexpr int kPositionGroup = 1108;
inline constexpr int kPosition = 1096;
inline constexpr int kOffsetXLabel = 1097;
inline constexpr int kOffsetYLabel = 1105;
inline constexpr int kOffsetX = 1098;
inline constexpr int kOffsetY = 1100;
inline constexpr int kOffsetXSpin = 1099;
inline constexpr int kOffsetYSpin = 1101;
inline constexpr int kClear = 1111;

}  // namespace page_ids
