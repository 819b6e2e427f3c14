// Data exchange of a number field with a range: typing takes digits only (a sign or a point
// where the field allows them), and a value outside the range or not a number shows the
// range message and keeps the member as it was.
#pragma once

#include <wx/validate.h>

template <typename Number>
class NumberValidator : public wxValidator {
 public:
  NumberValidator(Number* value, Number minimum, Number maximum);
  NumberValidator(const NumberValidator& other);

  wxObject* Clone() const override { return new NumberValidator(*this); }
  bool Validate(wxWindow* parent) override;
  bool TransferToWindow() override;
  bool TransferFromWindow() override;

 private:
  bool Parse(Number& number) const;
  void OnChar(wxKeyEvent& event);

  Number* value_;
  Number minimum_;
  Number maximum_;
};
