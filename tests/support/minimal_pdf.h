// Small valid PDF documents for tests: a given number of pages, each showing one line.
#pragma once

#include <string>

namespace testsupport {

// A PDF with a correct cross-reference table; page n shows the text prefix + n.
std::string MinimalPdf(int pages, const std::string& prefix = "Page ");

}  // namespace testsupport
