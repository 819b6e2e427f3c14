// What an export left in its destination, for comparing exports.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace testsupport {

// Every file below `root` by its relative path with its bytes; the report with `root` taken
// out of it.
std::map<std::string, std::string> ReadExportTree(const std::filesystem::path& root);

}  // namespace testsupport
