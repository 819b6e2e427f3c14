/*
 * Builds a PDF as one string, numbering objects in the order add writes them and recording each
 * one's byte offset for the cross-reference table. The catalog, page tree and font come first,
 * then each page with its content stream, then the optional ToUnicode stream.
 */
#include "tests/support/minimal_pdf.h"

#include <cstdio>
#include <vector>

namespace testsupport {

namespace {

// Its one-byte codespace holds a single bfchar entry, so only code 41 maps to a Unicode value.
constexpr char kRadicalCmap[] =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Radical def "
    "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <41> <2F47> endbfchar "
    "endcmap CMapName currentdict /CMap defineresource pop end end";

// A PDF of the pages; with a CMap, the font's ToUnicode map is that CMap.
std::string BuildPdf(int pages, const std::string& prefix, const std::string& toUnicode) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  // The object's offset is taken before it is appended, and its number is the count so far,
  // starting at 1.
  auto add = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // 1 catalog, 2 page tree, 3 font, then a page and its content per page.
  std::string kids;
  // Page i is object 4+2i and its content 5+2i: two pages give kids 4 and 6, contents 5 and 7.
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  // The map follows every page, so with two pages it is object 8, added last below.
  const std::string mapReference =
      toUnicode.empty() ? std::string() : " /ToUnicode " + std::to_string(4 + 2 * pages) + " 0 R";
  add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica" + mapReference + " >>");
  for (int i = 0; i < pages; ++i) {
    add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    const std::string text = "BT /F1 18 Tf 20 100 Td (" + prefix + std::to_string(i + 1) + ") Tj ET";
    add("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  if (!toUnicode.empty()) {
    add("<< /Length " + std::to_string(toUnicode.size()) + " >>\nstream\n" + toUnicode + "\nendstream");
  }
  const std::size_t xref = pdf.size();
  // Entry 0 is the free list's head, so the table has one entry more than there are objects.
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    // Each entry is exactly 20 bytes: a ten-digit offset, generation, type and the line feed.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

std::string MinimalPdf(int pages, const std::string& prefix) { return BuildPdf(pages, prefix, {}); }

std::string MinimalPdfWithRadicalTextLayer(int pages, const std::string& prefix) {
  return BuildPdf(pages, prefix, kRadicalCmap);
}

}  // namespace testsupport
