// Finding a folder's libpff item again: by its chain of ordinals from the root, else by its
// identifier.
#include <cinttypes>
#include <cstdio>

#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/pff_item.h"
#include "mail/archive/pst_archive.h"
#include "mail/log/pst_log.h"

bool PstArchive::OpenFolderItem(int32_t folderIndex, LibpffItem** item) {
  *item = nullptr;
  if (!isOpen || !IsValidFolderIndex(folderIndex)) return false;
  if (folders[folderIndex].isVirtual) return true;
  if (!RequireLibraryFile()) return false;

  // The folder's own ordinal first, the ordinal of the root's child last. A parent always
  // comes before its child in the table, so the climb ends.
  std::vector<int32_t> chain;
  for (int32_t current = folderIndex;
       IsValidFolderIndex(current) && folders[current].parentIndex >= 0;
       current = folders[current].parentIndex) {
    if (folders[current].parentIndex >= current) break;
    chain.push_back(folders[current].ordinal);
  }

  GuardedPffCalls calls = Calls("folder_resolve");
  PffItem current(calls);
  if (!calls.GetRootFolder(file, current.out())) {
    return ResolveFolderByIdentifier(calls, folderIndex, chain, "root", -1, -1, item);
  }
  int level = 0;
  for (auto ordinal = chain.rbegin(); ordinal != chain.rend(); ++ordinal, ++level) {
    PffItem subFolder(calls);
    if (*ordinal == kOrdinalUnknown || !calls.GetSubFolder(current.get(), *ordinal, subFolder.out())) {
      current.reset();
      return ResolveFolderByIdentifier(calls, folderIndex, chain, "sub_folder", level, *ordinal,
                                       item);
    }
    current.reset(subFolder.release());
  }
  // A table read from the node database is checked against the library's own order.
  const uint32_t identifier = folders[folderIndex].identifier;
  if (nodeDatabase && calls.GetIdentifier(current.get()) != identifier) {
    current.reset();
    return ResolveFolderByIdentifier(calls, folderIndex, chain, "identifier", level, -1, item);
  }
  *item = current.release();
  return true;
}

bool PstArchive::ResolveFolderByIdentifier(GuardedPffCalls& calls, int32_t folderIndex,
                                           const std::vector<int32_t>& chain, const char* step,
                                           int level, int ordinal, LibpffItem** item) {
  // After a fault nothing more is asked of the library, and nothing is logged as broken.
  if (calls.damaged()) return false;
  const uint32_t identifier = folders[folderIndex].identifier;
  LibpffItem* found = nullptr;
  if (identifier != 0 &&
      calls.Call(GetLibpffApi().libpff_file_get_item_by_identifier, file, identifier, &found) &&
      found != nullptr) {
    *item = found;
    char text[192];
    std::snprintf(text, sizeof(text),
                  "folder_index=%d nid=0x%08" PRIx32
                  " step=%s level=%d ordinal=%d - chain broken, reached the folder by identifier",
                  folderIndex, identifier, step, level, ordinal);
    PstLog("resolve_by_nid", text);
    return true;
  }
  if (!calls.damaged()) LogFolderResolveFailure(folderIndex, chain, step, level, ordinal);
  return false;
}

void PstArchive::LogFolderResolveFailure(int32_t folderIndex, const std::vector<int32_t>& chain,
                                         const char* step, int level, int ordinal) const {
  std::string text = "folder_index=" + std::to_string(folderIndex) +
                     " folders=" + std::to_string(folders.size()) +
                     " depth=" + std::to_string(chain.size()) + " ordinals=[";
  for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry) {
    if (entry != chain.rbegin()) text += ',';
    text += std::to_string(*entry);
  }
  text += "] step=";
  text += step;
  if (level >= 0) text += " level=" + std::to_string(level) + " ordinal=" + std::to_string(ordinal);
  PstLog("pwx_resolve_fail", text.c_str());
}
