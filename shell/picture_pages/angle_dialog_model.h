// The free-rotation dialog without the toolkit: its lists, its range and what OK stores.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "services/app_settings.h"

namespace picture_pages {

struct ListEntry {
  std::wstring_view textKey;
  std::int32_t code;  // what the entry stores
};

// Interpolation entries: the kit's interpolation code of each.
inline constexpr std::array<ListEntry, 7> kAngleInterpolations = {{{L"INTERPOL1", 1},
                                                                   {L"INTERPOL3", 3},
                                                                   {L"INTERPOL4", 4},
                                                                   {L"INTERPOL5", 5},
                                                                   {L"INTERPOL6", 6},
                                                                   {L"INTERPOL7", 7},
                                                                   {L"INTERPOL8", 8}}};
// Overflow entries: the kit's overflow method of each.
inline constexpr std::array<ListEntry, 7> kAngleOverflows = {{{L"OWERFLOW1", 2},
                                                              {L"OWERFLOW2", 2},
                                                              {L"OWERFLOW3", 2},
                                                              {L"OWERFLOW4", 4},
                                                              {L"OWERFLOW5", 5},
                                                              {L"OWERFLOW6", 6},
                                                              {L"OWERFLOW7", 3}}};

struct AngleChoices {
  static constexpr double kMaxAngle = 360;

  double angle = 0;
  bool keepSize = false;
  int interpolation = 0;  // list selections; -1 none
  int overflow = 0;
};

// The dialog as it opens: angle and keep-size from the settings, both lists on entry 0.
AngleChoices AngleChoicesFrom(const BatchSettings& settings);
// Whether OK may store the angle (0..360).
bool AngleInRange(double angle);
// What OK stores: the angle truncated toward zero; interpolation 1 and overflow 2 for no
// selection, the overflow selection itself as the background index.
void StoreAngleChoices(const AngleChoices& choices, BatchSettings& settings);

}  // namespace picture_pages
