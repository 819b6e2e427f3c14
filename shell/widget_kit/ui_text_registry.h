// The language keys of a window's controls, applied again when the language changes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class wxChoice;
class wxWindow;

namespace widget_kit {

// A key's text in the current language.
using UiTextSource = std::function<std::wstring(std::wstring_view key)>;

// The language manager's text of a key.
std::wstring UiText(std::wstring_view key);

class UiTextRegistry {
 public:
  explicit UiTextRegistry(UiTextSource texts = UiText);

  // Sets the window's text from key and remembers the pair (a later key replaces it).
  void Bind(wxWindow* window, std::wstring key);
  // Fills the list with the keys' texts and remembers them.
  void BindChoices(wxChoice* list, std::vector<std::wstring> keys);
  // Sets every remembered text again; lists keep their selection while it is in range.
  void Relocalize() const;
  void Clear();

  std::wstring Text(std::wstring_view key) const { return texts_(key); }

 private:
  UiTextSource texts_;
  std::vector<std::pair<wxWindow*, std::wstring>> windows_;
  std::vector<std::pair<wxChoice*, std::vector<std::wstring>>> lists_;
};

}  // namespace widget_kit
