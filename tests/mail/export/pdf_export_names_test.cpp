// Names, places and folder choice of the PST-to-PDF export.
#include <gtest/gtest.h>

#include "mail/export/merged_html.h"
#include "mail/export/pdf_export_names.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using brantic::FolderPathMatches;

namespace {

TEST(PdfExportNames, FolderPathMatches) {
  // FolderPathMatches compares case-insensitively, treats backslash and slash alike, and matches
  // an entry only from the start of the path and only up to a separator or the end.
  const std::vector<std::wstring> inbox = {L"Inbox"};
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"Inbox", true},        {L"inbox", true},        {L"INBOX\\2020", true}, {L"Inbox/2020/May", true},
      {L"Inbox2", false},      {L"Inbo", false},        {L"Sent\\Inbox", false}, {L"", false},
  };
  for (const auto& [path, matches] : cases) EXPECT_EQ(FolderPathMatches(path, inbox), matches) << path;
  // Any entry of the list can match; here the second one does.
  EXPECT_TRUE(FolderPathMatches(L"Top\\Inbox\\x", {L"Sent", L"top/INBOX"}));
  EXPECT_FALSE(FolderPathMatches(L"Inbox", {}));
  EXPECT_FALSE(FolderPathMatches(L"anything", {L""}));  // an empty entry needs a slash after it
  // An empty entry therefore matches a path that begins with a separator.
  EXPECT_TRUE(FolderPathMatches(L"/x", {L""}));
}

TEST(PdfExportNames, UniqueNamesWithinARun) {
  // One UsedMessageNames carries every name handed out so far.
  brantic::UsedMessageNames used;
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"Hello", L"Hello"},   {L"Hello", L"Hello_2"}, {L"Hello", L"Hello_3"}, {L"", L"email1"},
      {L"  ", L"email2"},     {L"a/b:c", L"a_b_c"},   {L".", L"_"},          {L"..", L"__"},
      {L"email3", L"email3"}, {L"", L"email4"},       {L"Hello_2", L"Hello_2_2"},
  };
  // Repeats get _2, then _3. Empty or blank subjects get emailN, which skips email3 once that name
  // is used. "Hello_2" gets a further suffix because that name was already taken.
  for (const auto& [subject, name] : cases) EXPECT_EQ(brantic::MakeUniqueMessageName(subject, used), name) << subject;
}

TEST(PdfExportNames, OutputPathsStayInsideTheDestination) {
  testsupport::ScratchFolder scratch;
  const fs::path destination = scratch.path() / "out";
  // The used set is shared by all cases, which is why the base name "s" gets _2 through _5.
  brantic::UsedMessageNames used;
  struct Case {
    const wchar_t* folder;
    int32_t format;
    bool flat;
    const char* expected;
  };
  const Case cases[] = {
      {L"Top\\Inbox", 0, false, "Top/Inbox/s.pdf"},
      {L"..\\..\\etc", 1, false, "__/__/etc/s_2.html"},
      {L".\\a/b", 2, false, "_/a_b/s_3.txt"},
      {L"Top\\Inbox", 7, true, "s_4.pdf"},
      {L"", 0, false, "s_5.pdf"},
  };
  for (const Case& c : cases) {
    // Format 0 gives .pdf, 1 gives .html and 2 gives .txt; format 7 with flat gives .pdf directly
    // in the destination, and folder components are sanitised, so ".." becomes "__".
    const fs::path output = brantic::BuildPdfOutputPath("s", c.folder, destination, c.format, used, c.flat);
    EXPECT_EQ(output, destination / c.expected) << c.folder;
    // The call creates the parent folder itself.
    EXPECT_TRUE(fs::is_directory(output.parent_path()));
  }
  // Nothing appears beside the destination, since no ".." survived into the path.
  EXPECT_FALSE(fs::exists(scratch.path() / "etc"));
}

TEST(PdfExportNames, NonAscii) {
  // Any code unit at 0x80 or above counts as non-ASCII; PathHasNonAscii makes the same check on
  // UTF-8 bytes.
  EXPECT_FALSE(brantic::HasNonAscii(L"/tmp/plain path~"));
  EXPECT_TRUE(brantic::HasNonAscii(L"/tmp/caf\u00e9"));
  EXPECT_TRUE(brantic::HasNonAscii(L"\u0080"));
  EXPECT_FALSE(brantic::PathHasNonAscii("/tmp/plain"));
  EXPECT_TRUE(brantic::PathHasNonAscii("/tmp/caf\xC3\xA9"));
}

TEST(MergedHtml, PageBodies) {
  const std::pair<const char*, const char*> cases[] = {
      {"<html><BODY class=x>Hi</Body></html>", "Hi"},
      {"<body>open to the end", "open to the end"},
      {"no body tag", "no body tag"},
      {"<body never closed", "<body never closed"},
      {"</body><body>after</body>", "after"},
      {"</body><body>x", "x"},
  };
  // Tags match in any case. A body with no closing tag runs to the end, a page with no opening tag
  // is all body, and an unfinished opening tag is kept as text. A closing tag before the opening
  // one is ignored.
  for (const auto& [page, body] : cases) EXPECT_EQ(brantic::PageBody(page), body) << page;
}

TEST(MergedHtml, OneBreakBetweenPages) {
  brantic::MergedHtmlDocument document;
  EXPECT_TRUE(document.empty());
  document.AddPage("<body>one</body>");
  // Finish can be called more than once: the later result holds all three pages, with a page-break
  // div only between pages.
  EXPECT_EQ(document.Finish(),
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><div class=\"email-page\">one</div>"
            "</body></html>");
  document.AddPage("two");
  document.AddPage("<body>three");
  EXPECT_EQ(document.Finish(),
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><div class=\"email-page\">one</div>"
            "<div style=\"page-break-after:always;\"></div><div class=\"email-page\">two</div>"
            "<div style=\"page-break-after:always;\"></div><div class=\"email-page\">three</div></body></html>");
}

}  // namespace
