/*
 * Tests the letter page renderer: each golden message renders through RenderEmlPreview to a page
 * byte-equal to its stored HTML, with the expected asset files, and its temporary folder is
 * removed afterwards. Smaller tests pin content-id link rewriting, img tag stripping and asset
 * extensions, and a fixture renders golden messages with RenderLetterHtml into a scratch folder to
 * check the inline-image and asset-prefix options.
 */
#include "emlconv/letter_render.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "emlconv/eml_convert.h"
#include "emlconv/eml_loading.h"
#include "emlconv/html_rewrite.h"
#include "emlconv/temp_folder.h"
#include "mail/helpers/file_helpers.h"
#include "platform/text.h"
#include "tests/emlconv/golden_folder.h"
#include "tests/support/scratch_folder.h"

namespace {
using namespace quillfen;
namespace fs = std::filesystem;

using emlconvtest::kGoldenFolder;

// Sorted names, so the comparison with a case's asset list does not depend on directory order; a
// missing folder gives an empty list.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct GoldenCase {
  const char* shape;
  std::vector<std::string> assets;
};

// Each message shape renders to the page kept beside it; TAMBLET_UPDATE_GOLDEN=1 rewrites them.
TEST(LetterPages, EachMessageShapeRendersItsGoldenPage) {
  const GoldenCase cases[] = {
      {"plain", {}},
      {"alternative", {}},
      {"related", {"asset_1.png", "asset_2.jpg"}},
      {"attachments", {"asset_1.bin"}},
      {"nested", {}},
      {"recovered", {}},
  };
  // Only the variable's presence is checked, so any value, even 0, turns rewriting on.
  const bool update = std::getenv("TAMBLET_UPDATE_GOLDEN") != nullptr;
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.shape);
    const std::wstring eml = platform::Utf8ToWide((kGoldenFolder / (std::string(c.shape) + ".eml")).string());
    wchar_t page[4096];
    wchar_t folder[4096];
    // Fills page with the path of the written page and folder with the temporary folder holding it
    // and its assets; each buffer's capacity is passed beside it.
    ASSERT_TRUE(RenderEmlPreview(eml.c_str(), page, 4096, folder, 4096));
    std::string html;
    ASSERT_TRUE(ReadFileBytes(fs::path(platform::WideToUtf8(page)), html));
    const fs::path golden = kGoldenFolder / (std::string(c.shape) + ".html");
    // In update mode the golden is written before it is read back, so the page comparison then
    // always matches and only the asset list is really checked.
    if (update) WriteFileBytes(golden, html);
    std::string expected;
    ASSERT_TRUE(ReadFileBytes(golden, expected));
    EXPECT_EQ(html, expected);
    EXPECT_EQ(FilesIn(fs::path(platform::WideToUtf8(folder)) / "assets"), c.assets);
    DeleteTempFolder(folder);
    EXPECT_FALSE(fs::exists(platform::WideToUtf8(folder)));
  }
}

TEST(LetterPages, ContentIdLinksMatchWholeIdsOnly) {
  const ContentIdLinks links = {{"a@x", "assets/asset_1.png"}, {"a@x.big", "assets/asset_2.png"}};
  EXPECT_EQ(RewriteCidLinks("<img src=\"cid:a@x.big\"><img src='cid:a@x'>cid:a@x", links),
            "<img src=\"assets/asset_2.png\"><img src='assets/asset_1.png'>assets/asset_1.png");
  // Matching is case-sensitive and needs the whole id: "A@x" and "a@xy" stay as written.
  EXPECT_EQ(RewriteCidLinks("cid:A@x cid:a@xy", links), "cid:A@x cid:a@xy");
  // An id with a byte that ids do not hold (a quoted local part) is matched whole too; the
  // shorter id it starts with comes first.
  const ContentIdLinks quoted = {{"\"a b\"@x", "assets/asset_3.png"}, {"\"a", "assets/asset_4.png"}};
  // Traced: at each cid: the shorter listed id "a is matched and replaced, and the text after it,
  // from the space on, is kept.
  EXPECT_EQ(RewriteCidLinks("cid:\"a b\"@x.cid:\"a b\"@xz cid:\"a b\"@x", quoted),
            "assets/asset_4.png b\"@x.assets/asset_4.png b\"@xz assets/asset_4.png b\"@x");
  // With only the full quoted id listed, the whole id, space included, is replaced.
  EXPECT_EQ(RewriteCidLinks("<img src=cid:\"a b\"@x>", {{"\"a b\"@x", "L"}}), "<img src=L>");
}

TEST(LetterPages, ImgTagsAreStrippedInAnyCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"<p>a<IMG src=x>b</p>", "<p>ab</p>"},
      {"<p>a<iMg src=x>b<img>c</p>", "<p>abc</p>"},
      {"<i>x</i><im", "<i>x</i><im"},
      {"keep<img src=no-end", "keep"},
  };
  // Any letter case matches; an img tag with no closing bracket drops the rest of the text, while
  // "<im" is not an img tag and stays.
  for (const auto& [html, expected] : cases) EXPECT_EQ(StripImgTags(html), expected) << html;
  EXPECT_EQ(AssetExtensionForSubtype("jpeg"), ".jpg");
  // The subtype match is case-sensitive; unknown subtypes get .bin.
  EXPECT_EQ(AssetExtensionForSubtype("JPEG"), ".bin");
  EXPECT_EQ(AssetExtensionForSubtype("pdf"), ".bin");
}

class LetterOptionsTest : public ::testing::Test {
 protected:
  std::string Render(const std::string& eml, const EmlRenderOptions& options) {
    MimeMessage message;
    std::string error;
    // EXPECT rather than ASSERT, since gtest's fatal assertions only work in functions returning
    // void.
    EXPECT_TRUE(LoadEml(kGoldenFolder / eml, message, error)) << error;
    std::string fragment;
    // Renders into the scratch folder's job subfolder; saved asset bytes are added to assetBytes_.
    EXPECT_TRUE(RenderLetterHtml(message, scratch_.path() / "job", fragment, error, options, &assetBytes_)) << error;
    return fragment;
  }
  testsupport::ScratchFolder scratch_;
  std::uint64_t assetBytes_ = 0;
};

TEST_F(LetterOptionsTest, WithoutInlineImagesNoAssetIsSavedAndImgTagsGo) {
  EmlRenderOptions options;
  options.saveInlineImages = false;
  const std::string fragment = Render("related.eml", options);
  EXPECT_EQ(fragment.find("<img"), std::string::npos);
  // The assets folder is still created, only left empty.
  EXPECT_TRUE(fs::is_directory(scratch_.path() / "job/assets"));
  EXPECT_TRUE(fs::is_empty(scratch_.path() / "job/assets"));
  EXPECT_EQ(assetBytes_, 0u);
}

TEST_F(LetterOptionsTest, CombinedPagesPrefixTheirAssets) {
  EmlRenderOptions options;
  options.assetPrefix = "m2_";
  const std::string fragment = Render("related.eml", options);
  EXPECT_NE(fragment.find("src=\"assets/m2_asset_1.png\""), std::string::npos);
  EXPECT_NE(fragment.find("src=\"assets/m2_asset_2.jpg\""), std::string::npos);
  EXPECT_EQ(assetBytes_, 8u + 6u);
}

}  // namespace
