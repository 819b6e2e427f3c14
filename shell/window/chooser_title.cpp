#include "shell/window/chooser_title.h"

std::wstring ChooserTitle(const std::wstring& label) {
  std::wstring title;
  for (std::size_t i = 0; i < label.size() && label[i] != L'\t'; ++i) {
    // "&&" is a literal ampersand; a lone "&" marks the next letter.
    if (label[i] == L'&' && ++i == label.size()) break;
    title += label[i];
  }
  const std::wstring trailing = L" .:\u2026";
  title.erase(title.find_last_not_of(trailing) + 1);
  title.erase(0, title.find_first_not_of(L' '));
  return title;
}
