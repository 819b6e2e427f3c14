// The destination list's entries across a change of language: the first entry is the
// "overwrite original files" entry in the current language, the folders follow it.
#pragma once

#include <string>
#include <vector>

struct DestinationEntries {
  std::vector<std::wstring> entries;
  int selection = -1;  // -1: none, text holds what was typed
  std::wstring text;
};

// The list in the new language: the old entries after the first follow newOverwriteText;
// the old selection 0 stays 0, otherwise the entry equal to the old text is selected, or the
// text stays typed when none is.
DestinationEntries RelabelDestinations(const DestinationEntries& old,
                                       const std::wstring& newOverwriteText);
