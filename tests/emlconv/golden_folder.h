// The folder of the EML conversion tests' golden messages and pages.
#pragma once

#include <filesystem>

namespace emlconvtest {

inline const std::filesystem::path kGoldenFolder =
    std::filesystem::path(TAMBLET_SOURCE_DIR) / "tests/emlconv/golden";

}  // namespace emlconvtest
