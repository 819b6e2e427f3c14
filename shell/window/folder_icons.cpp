/*
 * Builds one lookup table from the name lists, keyed by the normalised name, and answers an icon
 * for a folder name by normalising it the same way. Both the table and the case locale are built
 * once, on first use.
 */
#include "shell/window/folder_icons.h"

#include <locale.h>
#include <wctype.h>

#include <unordered_map>

#include "shell/window/folder_icon_names.h"

namespace {

// Lower-casing by Unicode rules whatever the process locale is.
locale_t UnicodeCaseLocale() {
  // Made once; falls back to the plain C locale when C.UTF-8 cannot be created.
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return made != static_cast<locale_t>(0) ? made : newlocale(LC_CTYPE_MASK, "C", 0);
  }();
  return locale;
}

using IconByName = std::unordered_map<std::wstring, FolderIcon>;

const IconByName& IconTable() {
  static const IconByName table = [] {
    IconByName made;
    const auto add = [&made](const std::vector<std::wstring_view>& names, FolderIcon icon) {
      // emplace never replaces an existing key, so a name in two lists keeps the icon of the list
      // added first.
      for (std::wstring_view name : names) made.emplace(NormalizeFolderName(name), icon);
    };
    // The roots come first so that a root name never takes another group's icon.
    add(folder_icons::RootNames(), kFolderIconPlain);
    add(folder_icons::InboxNames(), kFolderIconInbox);
    add(folder_icons::SentNames(), kFolderIconSent);
    add(folder_icons::DeletedNames(), kFolderIconDeleted);
    add(folder_icons::DraftNames(), kFolderIconDrafts);
    add(folder_icons::JunkNames(), kFolderIconJunk);
    return made;
  }();
  return table;
}

}  // namespace

std::wstring NormalizeFolderName(std::wstring_view name) {
  const locale_t locale = UnicodeCaseLocale();
  std::size_t first = 0;
  std::size_t last = name.size();
  while (first < last && iswspace_l(name[first], locale)) ++first;
  while (last > first && iswspace_l(name[last - 1], locale)) --last;
  std::wstring normalized(name.substr(first, last - first));
  for (wchar_t& c : normalized) c = static_cast<wchar_t>(towlower_l(c, locale));
  return normalized;
}

FolderIcon FolderIconFor(std::wstring_view folderName) {
  const std::wstring key = NormalizeFolderName(folderName);
  // A name of only white space also trims to empty and gets the plain icon without a table lookup.
  if (key.empty()) return kFolderIconPlain;
  const IconByName& table = IconTable();
  const auto found = table.find(key);
  return found == table.end() ? kFolderIconPlain : found->second;
}
