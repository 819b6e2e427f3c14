/*
 * Provides a wxValidator for a text field holding a value of type Number. Keys are filtered as
 * they are typed. Validate and TransferFromWindow both run Parse, which trims the text, converts
 * it and checks it against [minimum, maximum]. Only a successful parse writes the bound member.
 * Because the toolkit copies validators through Clone, the copy constructor binds the character
 * handler again on the copy. The template is instantiated here for uint32, int32 and double only.
 */
#include "shell/picture_pages/number_validator.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

#include <wx/msgdlg.h>
#include <wx/textctrl.h>

template <typename Number>
NumberValidator<Number>::NumberValidator(Number* value, Number minimum, Number maximum)
    : value_(value), minimum_(minimum), maximum_(maximum) {
  Bind(wxEVT_CHAR, &NumberValidator::OnChar, this);
}

template <typename Number>
NumberValidator<Number>::NumberValidator(const NumberValidator& other)
    : wxValidator(other), value_(other.value_), minimum_(other.minimum_), maximum_(other.maximum_) {
  Bind(wxEVT_CHAR, &NumberValidator::OnChar, this);
}

template <typename Number>
bool NumberValidator<Number>::Parse(Number& number) const {
  const auto* edit = dynamic_cast<wxTextCtrl*>(GetWindow());
  if (edit == nullptr) return false;
  const wxString text = edit->GetValue().Trim().Trim(false);
  if constexpr (std::is_floating_point_v<Number>) {
    double parsed = 0;
    // ToCDouble reads with the C locale, so the point is the decimal separator, matching the '.'
    // that OnChar lets through. NaN and infinity are refused before the range test.
    if (!text.ToCDouble(&parsed) || !std::isfinite(parsed)) return false;
    // number is written even when the range test below fails; callers use it only when Parse
    // returns true.
    number = static_cast<Number>(parsed);
    return parsed >= minimum_ && parsed <= maximum_;
  } else {
    long long parsed = 0;
    if (!text.ToLongLong(&parsed)) return false;
    // The comparison is done in long long, so a typed -5 for a uint32 field stays negative and
    // falls below a minimum of 0 instead of wrapping. Likewise 4294967296 is above a maximum of
    // 4294967295.
    if (parsed < static_cast<long long>(minimum_) || parsed > static_cast<long long>(maximum_)) {
      return false;
    }
    number = static_cast<Number>(parsed);
    return true;
  }
}

template <typename Number>
bool NumberValidator<Number>::Validate(wxWindow* parent) {
  Number number{};
  if (Parse(number)) return true;
  const wxString message =
      std::is_floating_point_v<Number>
          ? wxString::Format("Please enter a number between %g and %g.",
                             static_cast<double>(minimum_), static_cast<double>(maximum_))
          : wxString::Format("Please enter an integer between %lld and %lld.",
                             static_cast<long long>(minimum_), static_cast<long long>(maximum_));
  wxMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxICON_EXCLAMATION, parent);
  // Focus goes back to the field so the value can be corrected at once.
  GetWindow()->SetFocus();
  return false;
}

template <typename Number>
bool NumberValidator<Number>::TransferToWindow() {
  auto* edit = dynamic_cast<wxTextCtrl*>(GetWindow());
  if (edit == nullptr) return false;
  edit->ChangeValue(wxString() << *value_);
  return true;
}

template <typename Number>
bool NumberValidator<Number>::TransferFromWindow() {
  Number number{};
  if (!Parse(number)) return false;
  *value_ = number;
  return true;
}

template <typename Number>
void NumberValidator<Number>::OnChar(wxKeyEvent& event) {
  // Keys without a character (arrows, Tab, Enter's navigation) pass.
  const int key = event.GetUnicodeKey();
  // Only the character is checked, not its place. A '-' can land anywhere, and Parse then refuses
  // a text such as 1-2. Control characters below space, such as Backspace, pass.
  const bool allowed = key == WXK_NONE || key < WXK_SPACE || key == WXK_DELETE ||
                       (key >= '0' && key <= '9') || (key == '-' && std::is_signed_v<Number>) ||
                       (key == '.' && std::is_floating_point_v<Number>);
  // A refused key is consumed by not calling Skip, so the control never receives it.
  if (allowed) event.Skip();
}

// The member definitions are only in this file, so only these three Number types can be used with
// NumberValidator.
template class NumberValidator<std::uint32_t>;
template class NumberValidator<std::int32_t>;
template class NumberValidator<double>;
