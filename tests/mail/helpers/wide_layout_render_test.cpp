// Wide layouts as the real converter draws them once fitted to the page: a picture keeps its
// shape, a narrowed box with a fixed height shows all of its words, and a page that fits once
// the widths that do not apply on paper are left out is drawn as it is. Words alone cannot
// show these (a clipped word is still in the PDF's text), so the first page is rendered.
#include <gtest/gtest.h>

#include <regex>

#include "mail/helpers/file_helpers.h"
#include "mail/helpers/html_to_pdf_runner.h"
#include "platform/process_runner.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/solid_bitmap.h"

namespace {

namespace fs = std::filesystem;
const fs::path kConverter = "/usr/bin/wkhtmltopdf";

std::string RunTool(const std::string& program, std::vector<std::string> arguments) {
  platform::ProcessRequest request;
  request.program = program;
  request.arguments = std::move(arguments);
  request.timeout = std::chrono::seconds(120);
  return platform::RunProcess(request).output.text;
}

// A rectangle of the rendered page, in points (one pixel at 72 dpi); empty when right <= left.
struct Box {
  double left = 1e9, top = 1e9, right = -1, bottom = -1;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
};

// The box around the pixels of the PDF's first page, rendered at 72 dpi, that are of the colour:
// one channel above 200 and the others below 60 (0 red, 1 green, 2 blue).
Box ColourBox(const fs::path& pdf, int channel) {
  const fs::path prefix = pdf.parent_path() / (pdf.stem().string() + "_page");
  RunTool("/usr/bin/pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf.string(), prefix.string()});
  std::string ppm;
  ReadFileBytes(prefix.string() + ".ppm", ppm);
  int width = 0, height = 0, depth = 0, header = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &depth, &header) != 3) return {};
  const std::size_t start = static_cast<std::size_t>(header) + 1;
  Box box;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = start + 3 * (static_cast<std::size_t>(y) * width + x);
      if (at + 2 >= ppm.size()) return box;
      bool match = true;
      for (int c = 0; c < 3; ++c) {
        const auto value = static_cast<unsigned char>(ppm[at + c]);
        match = match && (c == channel ? value > 200 : value < 60);
      }
      if (!match) continue;
      box.left = std::min<double>(box.left, x);
      box.top = std::min<double>(box.top, y);
      box.right = std::max<double>(box.right, x + 1);
      box.bottom = std::max<double>(box.bottom, y + 1);
    }
  }
  return box;
}

// The boxes of the words of the PDF's first page that start with `prefix`, in points.
std::vector<Box> WordBoxes(const fs::path& pdf, const std::string& prefix) {
  const std::string layout = RunTool("/usr/bin/pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf.string(), "-"});
  const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">" + prefix);
  std::vector<Box> boxes;
  for (auto it = std::sregex_iterator(layout.begin(), layout.end(), word); it != std::sregex_iterator(); ++it) {
    boxes.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  }
  return boxes;
}

class WideLayoutRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kConverter) || !fs::exists("/usr/bin/pdftoppm")) GTEST_SKIP() << "no wkhtmltopdf or pdftoppm";
  }
  fs::path Convert(const std::string& name, const std::string& html) {
    const fs::path page = scratch_.path() / (name + ".html");
    const fs::path pdf = scratch_.path() / (name + ".pdf");
    WriteFileBytes(page, html);
    ProcessRunResult result;
    std::string error;
    EXPECT_TRUE(RunWkhtmltopdf(kConverter, page, pdf, 120, result, error)) << error;
    return pdf;
  }
  testsupport::ScratchFolder scratch_;
};

// A red 3:1 picture sized 1800 x 600 px by a rule, and a blue button 1800 px wide and 50 px
// high with hidden overflow whose seven words need two lines once it is narrowed.
TEST_F(WideLayoutRenderTest, APictureKeepsItsShapeAndANarrowedButtonShowsEveryWord) {
  WriteFileBytes(scratch_.path() / "hero.bmp", testsupport::SolidBitmap(30, 10, std::string_view("\x00\x00\xff", 3)));
  const fs::path pdf = Convert(
      "shapes",
      "<html><head><style>.hero{width:1800px;height:600px}.btn{display:block;width:1800px;height:50px;"
      "overflow:hidden;background:#0000ff;color:#ffffff;font-size:40px;line-height:50px}</style></head><body>"
      "<p>top</p><img class=\"hero\" src=\"hero.bmp\"><a class=\"btn\">Btnalpha Btnbravo Btncharlie Btndelta "
      "Btnecho Btnfoxtrot Btngolf</a><p>end</p></body></html>");
  const Box picture = ColourBox(pdf, 0);
  ASSERT_GT(picture.height(), 10);
  EXPECT_NEAR(picture.width() / picture.height(), 3.0, 0.2) << picture.width() << " x " << picture.height();
  const Box button = ColourBox(pdf, 2);
  const std::vector<Box> words = WordBoxes(pdf, "Btn");
  ASSERT_EQ(words.size(), 7u);
  for (const Box& word : words) {
    EXPECT_GE(word.top, button.top - 1) << word.left;
    EXPECT_LE(word.bottom, button.bottom + 1) << word.left << ": below the button's box, which ends at " << button.bottom;
  }
}

// A 600 px newsletter with wider widths only for wide screens, for a hidden rule and inside a
// hidden element is drawn as wide as the same newsletter without them.
TEST_F(WideLayoutRenderTest, APageThatFitsOnPaperIsDrawnAsItIs) {
  const std::string newsletter =
      "<table width=\"600\" style=\"background:#00ff00\"><tr><td>news of the week</td></tr></table>";
  const fs::path plain = Convert("plain", "<html><body>" + newsletter + "</body></html>");
  const fs::path stray = Convert(
      "stray", "<html><head><style>@media screen and (min-width:1700px){.wide{width:1700px}}"
               ".mobile{display:none;width:2000px}</style></head><body>" + newsletter +
               "<div style=\"display:none\"><table width=\"1800\"><tr><td>hidden</td></tr></table></div></body></html>");
  const Box expected = ColourBox(plain, 1);
  ASSERT_GT(expected.width(), 100);
  EXPECT_NEAR(ColourBox(stray, 1).width(), expected.width(), 2);
}

}  // namespace
