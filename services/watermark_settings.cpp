/*
 * Builds the two starting watermarks from a zero-initialised WatermarkSettings, overriding only
 * the fields that differ from zero.
 */
#include "services/watermark_settings.h"

WatermarkSettings DefaultTextWatermark() {
  WatermarkSettings watermark;
  watermark.font.faceName = L"Arial";
  // Negative, so in LOGFONTW terms the font is chosen by character height rather than cell height.
  watermark.font.height = -19;
  watermark.font.weight = 400;
  watermark.font.outPrecision = 3;
  watermark.font.clipPrecision = 2;
  watermark.font.quality = 1;
  watermark.font.pitchAndFamily = 0x22;
  watermark.fontSize = 14;
  watermark.transparency = 70;
  watermark.backgroundColor = 0xFFFFFF;
  watermark.position = 4;
  watermark.align = 0;
  return watermark;
}

WatermarkSettings DefaultLogoWatermark() {
  WatermarkSettings watermark;
  watermark.transparency = 20;
  // Text, font and image path stay empty or zero here.
  watermark.position = 6;
  return watermark;
}
