/*
 * Checks how the export panel's control states become PwxExportOptions: which extensions are
 * filtered and in what order, how typed extension text is split and normalised, and how the
 * skip-small threshold text is read. ParseTypedExtensions is tested alone and again through
 * ReadExportOptions, whose extension list is the ticked boxes in a fixed order followed by the
 * parsed typed text. ParseSkipSmallKb is checked against the largest threshold that still fits in
 * a 32-bit byte count.
 */
#include "shell/window/export_options_reader.h"

#include <gtest/gtest.h>

namespace {

using Extensions = std::vector<std::wstring>;

struct TypedCase {
  const char* name;
  std::wstring typed;
  Extensions expected;
};

// gtest looks this overload up to print a parameter, so failures show the case name instead of the
// raw bytes of the struct.
void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.name; }

class TypedExtensionsTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedExtensionsTest, SplitsLowersAndDots) {
  EXPECT_EQ(ParseTypedExtensions(GetParam().typed), GetParam().expected);
}

// The lambda names each instance after its case, which is why the case names are single
// identifiers without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedExtensionsTest,
    ::testing::Values(
        TypedCase{"Empty", L"", {}},
        TypedCase{"SeparatorsOnly", L" ;,\t ;", {}},
        TypedCase{"UpperCaseGetsDot", L"TXT", {L".txt"}},
        TypedCase{"LoneDotDropped", L". .rtf", {L".rtf"}},
        TypedCase{"AllSeparators", L".txt;rtf,\tLOG msg", {L".txt", L".rtf", L".log", L".msg"}},
        TypedCase{"DuplicatesKept", L"pdf;.PDF", {L".pdf", L".pdf"}},
        // Only A to Z change case: an upper-case umlaut stays as typed.
        TypedCase{"NonAsciiKeepsCase", L"\u00C4BC", {L".\u00C4bc"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadExportOptionsTest, DefaultsOfTheControls) {
  const PwxExportOptions options = ReadExportOptions(ExportOptionControls{});
  EXPECT_FALSE(options.filterByExtension);
  EXPECT_TRUE(options.extensions.empty());
  EXPECT_FALSE(options.includeInline);
  EXPECT_TRUE(options.skipSmall);
  EXPECT_EQ(options.skipSmallKb, 20);
  EXPECT_FALSE(options.skipDuplicates);
  EXPECT_FALSE(options.overwrite);
  EXPECT_FALSE(options.dateNaming);
  EXPECT_TRUE(options.folderTree);
  EXPECT_TRUE(options.writeReport);
  EXPECT_EQ(options.cancelFlag, nullptr);
  EXPECT_EQ(options.progress, nullptr);
}

// With onlySelectedTypes left false, ticked boxes and typed text are expected to be ignored and no
// filter applied.
TEST(ReadExportOptionsTest, AllTypesIgnoresBoxesAndTypedText) {
  ExportOptionControls controls;
  controls.pdf = controls.zip = true;
  controls.otherExtensions = L"txt";
  const PwxExportOptions options = ReadExportOptions(controls);
  EXPECT_FALSE(options.filterByExtension);
  EXPECT_TRUE(options.extensions.empty());
}

// Expected order: pdf, doc, xls, images, zip as ticked, where doc, xls and images each give more
// than one extension, then the typed text; the second .pdf shows duplicates are kept.
TEST(ReadExportOptionsTest, SelectedTypesInBoxOrderThenTyped) {
  ExportOptionControls controls;
  controls.onlySelectedTypes = true;
  controls.pdf = controls.doc = controls.xls = controls.images = controls.zip = true;
  controls.otherExtensions = L" ; pdf";
  const PwxExportOptions options = ReadExportOptions(controls);
  EXPECT_TRUE(options.filterByExtension);
  EXPECT_EQ(options.extensions,
            (Extensions{L".pdf", L".doc", L".docx", L".xls", L".xlsx", L".jpg", L".jpeg",
                        L".png", L".zip", L".pdf"}));
}

TEST(ReadExportOptionsTest, SelectedWithoutBoxesOrTextSkipsEverything) {
  ExportOptionControls controls;
  controls.onlySelectedTypes = true;
  const PwxExportOptions options = ReadExportOptions(controls);
  EXPECT_TRUE(options.filterByExtension);
  EXPECT_TRUE(options.extensions.empty());
}

TEST(ReadExportOptionsTest, TypedTextEqualToTheHintIsContent) {
  // The hint is a placeholder; whatever the user typed counts.
  ExportOptionControls controls;
  controls.onlySelectedTypes = true;
  // Split on spaces and ';': "Other" becomes .other, "(e.g." becomes .(e.g. and ".txt;.rtf):"
  // gives .txt and .rtf):.
  controls.otherExtensions = L"Other (e.g. .txt;.rtf):";
  const PwxExportOptions options = ReadExportOptions(controls);
  EXPECT_EQ(options.extensions, (Extensions{L".other", L".(e.g.", L".txt", L".rtf):"}));
}

TEST(ReadExportOptionsTest, CombosAndBoxes) {
  ExportOptionControls controls;
  controls.includeInline = true;
  controls.skipSmall = false;
  controls.skipDuplicates = true;
  controls.overwrite = true;
  controls.writeReport = false;
  // Selection 1 of the layout combo turns the folder tree off and selection 1 of the naming combo
  // turns date naming on.
  controls.layoutSelection = 1;
  controls.namingSelection = 1;
  PwxExportOptions options = ReadExportOptions(controls);
  EXPECT_TRUE(options.includeInline);
  EXPECT_FALSE(options.skipSmall);
  EXPECT_TRUE(options.skipDuplicates);
  EXPECT_TRUE(options.overwrite);
  EXPECT_FALSE(options.writeReport);
  EXPECT_FALSE(options.folderTree);
  EXPECT_TRUE(options.dateNaming);

  controls.layoutSelection = -1;  // no selection counts as the tree
  controls.namingSelection = -1;
  options = ReadExportOptions(controls);
  EXPECT_TRUE(options.folderTree);
  EXPECT_FALSE(options.dateNaming);
}

TEST(SkipSmallKbTest, ValueOrTwentyAndNoOverflow) {
  struct Case {
    std::wstring text;
    int32_t expected;
  };
  // Zero, empty and non-numeric text fall back to 20; 4194304 KB times 1024 is 2^32 bytes, one
  // past UINT32_MAX, so it and anything larger give kMaxSkipSmallKb.
  const Case cases[] = {
      {L"20", 20},         {L"1", 1},          {L"0", 20},          {L"", 20},
      {L"abc", 20},        {L" 64", 64},       {L"4194303", 4194303},
      // Beyond what the engine's byte limit holds: the largest threshold it can take.
      {L"4194304", kMaxSkipSmallKb}, {L"99999999999999999999", kMaxSkipSmallKb},
  };
  for (const Case& c : cases) {
    // The wide case text is narrowed char by char for the failure message, which reads correctly
    // only because every case is ASCII.
    EXPECT_EQ(ParseSkipSmallKb(c.text), c.expected) << std::string(c.text.begin(), c.text.end());
  }
  // The clamp value times 1024 must still fit a 32-bit byte count.
  EXPECT_LE(static_cast<uint64_t>(kMaxSkipSmallKb) * 1024, UINT32_MAX);
}

}  // namespace
