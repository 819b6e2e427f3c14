// The selections of an export: checked folders, and chosen rows grouped by folder.
#include <gtest/gtest.h>

#include "shell/window/export_selections.h"

namespace {

using Shape = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

// Flattens selections to (folder, message indices) pairs so whole results compare and print with
// EXPECT_EQ.
Shape ShapeOf(const std::vector<PwxFolderSelection>& selections) {
  Shape shape;
  for (const PwxFolderSelection& s : selections) shape.emplace_back(s.folderIndex, s.messageIndices);
  return shape;
}

TEST(ExportSelections, CheckedFoldersSelectEveryMessage) {
  EXPECT_EQ(ShapeOf(FolderSelections({2, 5, 7})), (Shape{{2, {}}, {5, {}}, {7, {}}}));
  EXPECT_TRUE(FolderSelections({}).empty());
}

TEST(ExportSelections, RowsGroupedByAscendingFolderInListOrder) {
  // cache index -> (folder, in-folder index)
  std::vector<brantic::PstMessageInfo> cache(6);
  // Cache index i maps to rows[i]; in the case {0, 2, 1, 4}, rows 0 and 1 give folder 4 {10, 3}
  // and rows 2 and 4 give folder 1 {7, 2}, and folder 1 is expected first.
  const std::pair<int32_t, int32_t> rows[] = {{4, 10}, {4, 3}, {1, 7}, {4, 0}, {1, 2}, {9, 9}};
  for (std::size_t i = 0; i < cache.size(); ++i) {
    cache[i].folderIndex = rows[i].first;
    cache[i].messageIndex = rows[i].second;
  }
  struct Case {
    const char* name;
    std::vector<int32_t> chosen;
    Shape selections;
  };
  // Indices -1 and 6 fall outside the six-entry cache and are expected to be skipped, leaving only
  // row 5.
  const Case cases[] = {
      {"one focused row", {3}, {{4, {0}}}},
      {"rows of one folder keep the list's order", {3, 0, 1}, {{4, {0, 10, 3}}}},
      {"two folders, lower first", {0, 2, 1, 4}, {{1, {7, 2}}, {4, {10, 3}}}},
      {"indices outside the cache are passed over", {-1, 6, 5}, {{9, {9}}}},
      {"nothing chosen", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShapeOf(MessageSelections(c.chosen, cache)), c.selections) << c.name;
  }
}

}  // namespace
