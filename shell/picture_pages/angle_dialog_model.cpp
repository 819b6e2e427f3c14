/*
 * Converts between the settings and the rotation dialog's choices, and maps list indices to stored
 * codes.
 */
#include "shell/picture_pages/angle_dialog_model.h"

namespace picture_pages {

AngleChoices AngleChoicesFrom(const BatchSettings& settings) {
  AngleChoices choices;
  choices.angle = settings.freeAngle;
  choices.keepSize = settings.angleKeepSize != 0;
  return choices;
}

bool AngleInRange(double angle) { return angle >= 0 && angle <= AngleChoices::kMaxAngle; }

void StoreAngleChoices(const AngleChoices& choices, BatchSettings& settings) {
  // The angle is truncated toward zero, so 45.9 stores 45.
  settings.freeAngle = static_cast<std::uint16_t>(static_cast<std::int32_t>(choices.angle));
  settings.angleKeepSize = choices.keepSize ? 1 : 0;
  const auto inList = [](int index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
  };
  // An index outside the list, such as -1 for no selection, falls back to code 1; index 1 stores
  // INTERPOL3's code 3.
  settings.angleInterpolation =
      inList(choices.interpolation, kAngleInterpolations.size())
          ? kAngleInterpolations[static_cast<std::size_t>(choices.interpolation)].code
          : 1;
  // The raw overflow index goes to the background unchecked. The overflow method comes from the
  // table: index 6 gives 3, and an index out of range gives 2.
  settings.angleBackground = choices.overflow;
  settings.angleOverflow = inList(choices.overflow, kAngleOverflows.size())
                               ? kAngleOverflows[static_cast<std::size_t>(choices.overflow)].code
                               : 2;
}

}  // namespace picture_pages
