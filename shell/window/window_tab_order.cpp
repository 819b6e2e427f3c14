/*
 * Holds the main window's Tab sequence as one list of control ids, built on first use and handed
 * out by const reference for the rest of the program's run. Changing the order here changes Tab
 * without touching the controls themselves.
 */
#include "shell/window/window_tab_order.h"

#include "shell/window/window_ids.h"

namespace ids = window_ids;

const std::vector<int>& MainWindowTabOrder() {
  // A function-local static, so the list is built once and its initialization is thread-safe; each
  // id in it appears once.
  static const std::vector<int> order = {
      ids::kFolderTree,   ids::kList,          ids::kAddFiles,     ids::kSearchKind,
      ids::kSearchEdit,   ids::kApplyFilter,   ids::kDatePreset,   ids::kDateFrom,
      ids::kDateTo,       ids::kModeFolders,   ids::kModeMessages,
      ids::kExtAll,       ids::kExtSelected,   ids::kExtPdf,       ids::kExtDoc,
      ids::kExtXls,       ids::kExtImg,        ids::kExtZip,       ids::kExtMore,
      ids::kOnlyWithAttach, ids::kLayout,      ids::kNaming,       ids::kInline,
      ids::kSkipSmall,    ids::kSkipSmallKb,   ids::kDedup,        ids::kOverwrite,
      ids::kCsv,          ids::kDestination,   ids::kBrowse,       ids::kOptions,
      ids::kStart,
  };
  return order;
}
