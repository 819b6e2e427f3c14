/*
 * Keeps window-and-key and list-and-keys pairs so texts can be set again after a language change.
 * Bind sets a label at once and records the pair, BindChoices fills a wxChoice and records its
 * keys, and Relocalize repeats both through the same text source. Relocalize uses every stored
 * pointer, so each bound window must still exist then or be dropped by Clear first.
 */
#include "shell/widget_kit/ui_text_registry.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/window.h>

#include "services/locale_manager.h"

namespace widget_kit {
namespace {

void FillChoice(wxChoice& list, const std::vector<std::wstring>& keys, const UiTextSource& texts) {
  // Clear loses the selection, so the index is saved and restored only while it still fits the new
  // count.
  const int selection = list.GetSelection();
  list.Clear();
  for (const std::wstring& key : keys) list.Append(texts(key));
  if (selection >= 0 && selection < static_cast<int>(list.GetCount())) list.SetSelection(selection);
}

}  // namespace

std::wstring UiText(std::wstring_view key) { return LocaleManager::Instance().GetText(key); }

UiTextRegistry::UiTextRegistry(UiTextSource texts) : texts_(std::move(texts)) {}

void UiTextRegistry::Bind(wxWindow* window, std::wstring key) {
  window->SetLabel(texts_(key));
  // A window bound twice keeps a single entry with the newer key.
  const auto known = std::find_if(windows_.begin(), windows_.end(),
                                  [window](const auto& pair) { return pair.first == window; });
  if (known != windows_.end()) {
    known->second = std::move(key);
  } else {
    windows_.emplace_back(window, std::move(key));
  }
}

void UiTextRegistry::BindChoices(wxChoice* list, std::vector<std::wstring> keys) {
  FillChoice(*list, keys, texts_);
  lists_.emplace_back(list, std::move(keys));
}

void UiTextRegistry::Relocalize() const {
  for (const auto& [window, key] : windows_) window->SetLabel(texts_(key));
  for (const auto& [list, keys] : lists_) FillChoice(*list, keys, texts_);
}

void UiTextRegistry::Clear() {
  windows_.clear();
  lists_.clear();
}

}  // namespace widget_kit
