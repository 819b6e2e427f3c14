/*
 * Rebuilds the destination list after a language change: the new overwrite text goes first, the
 * old entries after the first follow it, and then the old selection is carried over.
 */
#include "shell/window/destination_entries.h"

#include <algorithm>

DestinationEntries RelabelDestinations(const DestinationEntries& old,
                                       const std::wstring& newOverwriteText) {
  DestinationEntries relabelled;
  relabelled.entries.push_back(newOverwriteText);
  if (old.entries.size() > 1) {
    relabelled.entries.insert(relabelled.entries.end(), old.entries.begin() + 1, old.entries.end());
  }
  if (old.selection == 0) {
    relabelled.selection = 0;
    relabelled.text = newOverwriteText;
    return relabelled;
  }
  relabelled.text = old.text;
  // An empty text selects nothing; a text found in the new list selects that index, and a text not
  // found keeps selection at -1 with the text left typed.
  if (old.text.empty()) return relabelled;
  const auto found = std::find(relabelled.entries.begin(), relabelled.entries.end(), old.text);
  if (found != relabelled.entries.end()) {
    relabelled.selection = static_cast<int>(found - relabelled.entries.begin());
  }
  return relabelled;
}
