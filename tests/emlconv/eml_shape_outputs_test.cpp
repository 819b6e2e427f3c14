// The shapes of eml_shapes.h converted to HTML, text and (with the real converter) PDF, on
// the library's clean and repair roads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emlconv/byte_text.h"
#include "emlconv/eml_convert.h"
#include "mail/helpers/file_helpers.h"
#include "platform/process_runner.h"
#include "platform/text.h"
#include "tests/emlconv/eml_shapes.h"
#include "tests/support/scratch_folder.h"

namespace shapeoutputs {
using namespace quillfen;
namespace fs = std::filesystem;
using emlconvtest::EmlShape;
using emlconvtest::ExpectInOrder;

// The path's UTF-8 bytes are converted to wide text.
std::wstring Wide(const fs::path& path) { return platform::Utf8ToWide(path.string()); }

std::string ReadText(const fs::path& path) {
  std::string text;
  // The read's result is not checked, so a missing file gives empty text and fails the
  // expectations that follow.
  ReadFileBytes(path, text);
  return text;
}

// Runs of white space as one blank.
std::string Collapsed(std::string_view text) {
  // Leading white space is dropped, and any run later on becomes one blank, so "  a \n\tb " gives
  // "a b ". This lets wrapped PDF text compare equal to the expected items.
  std::string out;
  for (const char c : text) {
    if (IsSpaceByte(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Each shape on the clean road and on the repair road, written into folder.
std::vector<std::pair<std::string, fs::path>> WriteShapes(const fs::path& folder) {
  std::vector<std::pair<std::string, fs::path>> files;
  int index = 0;
  for (const EmlShape& shape : emlconvtest::EmlShapes()) {
    for (const std::string& text : {shape.text, emlconvtest::OnRepairRoad(shape.text)}) {
      // The index is bumped before naming, so odd files are clean and even ones repaired, and file
      // i belongs to shape i / 2. The tests below rely on this order.
      const fs::path path = folder / ("shape_" + std::to_string(++index) + ".eml");
      WriteFileBytes(path, text);
      files.emplace_back(std::string(shape.what) + (index % 2 == 1 ? " (clean)" : " (repaired)"), path);
    }
  }
  return files;
}

TEST(EmlShapeOutputs, HtmlAndTextShowEveryShape) {
  testsupport::ScratchFolder scratch;
  const std::vector<EmlShape> shapes = emlconvtest::EmlShapes();
  const auto files = WriteShapes(scratch.path());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& [where, eml] = files[i];
    // Each shape yields two files, so integer division maps both back to the same shape.
    const EmlShape& shape = shapes[i / 2];
    const fs::path html = scratch.path() / ("out_" + std::to_string(i) + ".html");
    const fs::path text = scratch.path() / ("out_" + std::to_string(i) + ".txt");
    ASSERT_TRUE(ConvertEmlFileAs(Wide(eml).c_str(), Wide(html).c_str(), 1, nullptr)) << where << GetEmlLastError();
    ASSERT_TRUE(ConvertEmlFileAs(Wide(eml).c_str(), Wide(text).c_str(), 2, nullptr)) << where << GetEmlLastError();
    const std::string page = ReadText(html);
    const std::string readable = ReadText(text);
    EXPECT_TRUE(IsValidUtf8(page)) << where;
    EXPECT_TRUE(IsValidUtf8(readable)) << where;
    // Neither output may hold a NUL byte or raw MIME header names.
    EXPECT_EQ(readable.find('\0'), std::string::npos) << where;
    EXPECT_EQ(page.find('\0'), std::string::npos) << where;
    EXPECT_EQ(readable.find("Content-Type"), std::string::npos) << where << ": raw MIME shown\n" << readable;
    ExpectInOrder(readable, shape.shown, where);
  }
}

TEST(EmlShapeOutputs, PdfShowsEveryShape) {
  // Runs only when both tools are at these fixed paths.
  if (!fs::exists("/usr/bin/wkhtmltopdf") || !fs::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "no wkhtmltopdf or pdftotext";
  testsupport::ScratchFolder scratch;
  const std::vector<EmlShape> shapes = emlconvtest::EmlShapes();
  const auto files = WriteShapes(scratch.path());
  // One combined PDF keeps it to one converter run.
  std::vector<std::wstring> paths;
  for (const auto& file : files) paths.push_back(Wide(file.second));
  // list holds pointers into paths, so paths must outlive the batch call.
  std::vector<const wchar_t*> list;
  for (const std::wstring& path : paths) list.push_back(path.c_str());
  EmlConvertOptions options;
  options.format = static_cast<std::uint32_t>(EmlOutputFormat::Pdf);
  options.combine = 1;
  const fs::path pdf = scratch.path() / "shapes.pdf";
  ASSERT_TRUE(ConvertEmlBatch(list.data(), static_cast<int>(list.size()), Wide(pdf).c_str(), &options,
                              L"/usr/bin/wkhtmltopdf"))
      << GetEmlLastError();
  platform::ProcessRequest request;
  request.program = "/usr/bin/pdftotext";
  request.arguments = {pdf.string(), "-"};
  request.timeout = std::chrono::seconds(60);
  // The "-" argument sends the extracted text to standard output, which is collapsed like the
  // expected items.
  const std::string text = Collapsed(platform::RunProcess(request).output.text);
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_EQ(text.find("Content-Type"), std::string::npos) << "raw MIME in the PDF\n" << text;
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Each shape's items are listed twice, once for each of its two files, in the same order as
    // the pages of the combined PDF.
    for (const std::string& item : shapes[i / 2].shown) shown.push_back(Collapsed(item));
  }
  ExpectInOrder(text, shown, "combined PDF");
}

}  // namespace shapeoutputs
