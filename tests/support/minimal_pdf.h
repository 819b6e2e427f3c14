// Small valid PDF documents for tests: a given number of pages, each showing one line.
#pragma once

#include <string>

namespace testsupport {

// A PDF with a correct cross-reference table; page n shows the text prefix + n.
std::string MinimalPdf(int pages, const std::string& prefix = "Page ");

// The same, its font's text layer mapping the letter 'A' to the Kangxi radical for "sun"
// (U+2F47), as a converter's CJK font can: the text shows "A" as that radical.
std::string MinimalPdfWithRadicalTextLayer(int pages, const std::string& prefix = "Page A");

}  // namespace testsupport
