/*
 * Keeps the page's own copies of the text and the logo path, and writes each handler's change into
 * one watermark record of the shared BatchSettings through Edit, which picks the text or logo
 * record by isTextPage_. Record reads that same record back through Read. Initialise has to run
 * first: it copies the record's text and path into the page's values and sets whether Clear is
 * enabled. Until then OffsetsChanged drops what it is given. A logo path reaches the record only
 * after ApplyImagePath accepts it.
 */
#include "shell/picture_pages/watermark_page_model.h"

#include "picture/image_type.h"
#include "platform/text.h"

namespace picture_pages {

WatermarkPageModel::WatermarkPageModel(BatchSettings& settings, bool isTextPage)
    : settings_(settings), isTextPage_(isTextPage) {}

template <typename Change>
void WatermarkPageModel::Edit(Change&& change) {
  // The record is chosen inside the update, so each edit lands on the same member that Record
  // reads.
  settings_.Update([&](BatchSettings& s) {
    change(isTextPage_ ? s.textWatermark : s.logoWatermark);
  });
}

WatermarkSettings WatermarkPageModel::Record() const {
  return settings_.Read([this](const BatchSettings& s) {
    // The lambda's return type decays to WatermarkSettings, so the caller gets its own copy of the
    // record, not a reference into the settings.
    return isTextPage_ ? s.textWatermark : s.logoWatermark;
  });
}

bool WatermarkPageModel::Initialise() {
  const WatermarkSettings record = Record();
  textValue_ = record.text;
  imagePathValue_ = record.imagePath;
  // ApplyImagePath stores the path only if it is accepted. It also sets clearEnabled_, which the
  // next line replaces.
  const bool logoTaken = ApplyImagePath();
  // On the text page Clear depends only on the text. On the logo page it depends on whether any
  // path is present, even one that ApplyImagePath refused.
  clearEnabled_ = isTextPage_ ? !textValue_.empty() : !imagePathValue_.empty();
  initialised_ = true;
  return logoTaken;
}

void WatermarkPageModel::TextChanged(const std::wstring& text) {
  textValue_ = text;
  // textValue_ keeps the full text for the control, while the record gets it cut to kMaxTextUnits
  // (999) UTF-16 units.
  Edit([&](WatermarkSettings& w) { w.text = platform::CutToUtf16Units(text, kMaxTextUnits); });
  clearEnabled_ = !textValue_.empty();
}

void WatermarkPageModel::Clear() {
  textValue_.clear();
  // Both fields are emptied on either page, so clearing one page wipes the record's text and its
  // image path together.
  Edit([](WatermarkSettings& w) {
    w.text.clear();
    w.imagePath.clear();
  });
  imagePathValue_.clear();
  // The result is dropped, and clearEnabled_ is forced to false after it whatever ApplyImagePath
  // set.
  ApplyImagePath();
  clearEnabled_ = false;
}

void WatermarkPageModel::BackgroundBoxChanged(bool ticked) {
  Edit([&](WatermarkSettings& w) { w.useBackground = ticked ? 1 : 0; });
}

void WatermarkPageModel::TransparencyChanged(std::uint32_t percent) {
  // Clamped before the byte cast: 150 becomes 100, and values up to 100 pass unchanged, so the
  // cast never wraps.
  const auto value = static_cast<std::uint8_t>(percent > 100 ? 100 : percent);
  Edit([&](WatermarkSettings& w) { w.transparency = value; });
}

void WatermarkPageModel::OffsetsChanged(std::int32_t x, std::int32_t y) {
  // Offsets reported before Initialise are dropped, so they cannot replace the offsets the record
  // already holds.
  if (!initialised_) return;
  Edit([&](WatermarkSettings& w) {
    w.offsetX = x;
    w.offsetY = y;
  });
}

void WatermarkPageModel::PositionChanged(std::int32_t position) {
  Edit([&](WatermarkSettings& w) { w.position = position; });
}

void WatermarkPageModel::AlignChanged(std::int32_t align) {
  Edit([&](WatermarkSettings& w) { w.align = align; });
}

void WatermarkPageModel::BackgroundColorChosen(std::uint32_t colour) {
  Edit([&](WatermarkSettings& w) { w.backgroundColor = colour; });
}

void WatermarkPageModel::FontChosen(const LogicalFont& font, std::int32_t tenthsOfPoint,
                                    std::uint32_t colour) {
  Edit([&](WatermarkSettings& w) {
    // Integer division truncates: 125 tenths give 12 points, and anything below 10 gives 0.
    w.fontSize = tenthsOfPoint / 10;
    w.textColor = colour;
    w.font = font;
  });
}

bool WatermarkPageModel::ImagePicked(const std::filesystem::path& path) {
  imagePathValue_ = path;
  return ApplyImagePath();
}

bool WatermarkPageModel::ApplyImagePath() {
  const std::wstring path = imagePathValue_.wstring();
  // A path is accepted when its name maps to a non-zero image type and it fits kMaxPathUnits (259)
  // UTF-16 units. A 260-unit path is refused even with a known extension.
  const bool taken = GetImageTypeFromPath(path) != 0 &&
                     platform::Utf16UnitCount(path) <= kMaxPathUnits;
  // A refused path leaves the record's earlier path in place, while imagePathValue_ holds the
  // refused one.
  if (taken) Edit([&](WatermarkSettings& w) { w.imagePath = imagePathValue_; });
  clearEnabled_ = taken;
  return taken;
}

std::wstring WatermarkPageModel::FontLabel() const {
  const WatermarkSettings record = Record();
  // Built from the record, not from the page's values: face "Sans" at size 12 gives "Sans, 12".
  return record.font.faceName + L", " + std::to_wstring(record.fontSize);
}

bool WatermarkPageModel::swatchShown() const { return Record().useBackground != 0; }

}  // namespace picture_pages
