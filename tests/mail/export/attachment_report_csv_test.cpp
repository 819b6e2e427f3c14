/*
 * Checks the CSV attachment report. CsvQuote wraps every field in double quotes and doubles only
 * the quotes inside it. StatusWord gives each AttachmentStatus its word for the report.
 * AppendReportRow joins seven quoted fields with commas and ends each row with CRLF, after the
 * header that StartAttachmentReport writes. AttachmentReportPath puts the report file directly
 * inside the destination folder.
 */
#include "mail/export/attachment_report_csv.h"

#include <string>

#include <gtest/gtest.h>

#include "mail/helpers/file_helpers.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(CsvQuote, QuotesEveryFieldAndDoublesInnerQuotesOnly) {
  const struct {
    std::string field;
    std::string expected;
  } cases[] = {
      {"", "\"\""},
      {"20480", "\"20480\""},
      {"a,b", "\"a,b\""},
      {"Re: \"Offer\"", "\"Re: \"\"Offer\"\"\""},
      {"line one\r\nline two\n", "\"line one\r\nline two\n\""},
      {"Gr\xC3\xBC\xC3\x9F" "e;\t\\", "\"Gr\xC3\xBC\xC3\x9F" "e;\t\\\""},
      {std::string("a\0b", 3), std::string("\"a\0b\"", 5)},
  };
  // Commas, CR and LF, tabs, backslashes, non-ASCII bytes and an embedded NUL all pass through
  // unchanged between the quotes; the NUL cases are built with explicit lengths because a plain
  // literal would end at the NUL.
  for (const auto& c : cases) EXPECT_EQ(CsvQuote(c.field), c.expected);
}

TEST(StatusWord, EveryStatusHasItsWord) {
  EXPECT_EQ(StatusWord(AttachmentStatus::SkippedInline), "skipped-inline");
  EXPECT_EQ(StatusWord(AttachmentStatus::SkippedExt), "skipped-ext");
  EXPECT_EQ(StatusWord(AttachmentStatus::SkippedSmall), "skipped-small");
  EXPECT_EQ(StatusWord(AttachmentStatus::SkippedDup), "skipped-dup");
  EXPECT_EQ(StatusWord(AttachmentStatus::SkippedEmbedded), "skipped-embedded");
  EXPECT_EQ(StatusWord(AttachmentStatus::Extracted), "extracted");
  EXPECT_EQ(StatusWord(AttachmentStatus::Renamed), "renamed");
  EXPECT_EQ(StatusWord(AttachmentStatus::Overwritten), "overwritten");
  EXPECT_EQ(StatusWord(AttachmentStatus::WriteFailed), "write-failed");
}

TEST(AttachmentReport, BytesAreExact) {
  // A report starts with three bytes, then the header line with CRLF; each appended row follows in
  // call order.
  std::string report = StartAttachmentReport();
  AppendReportRow(report, {"(folder)\\Inbox", "Re: \"Offer\"", "2021-03-04", "a.pdf", 20480,
                           AttachmentStatus::Extracted, "/dest/(folder)/Inbox/a.pdf"});
  // A size of 0 is still written as "0", and an empty output path becomes a quoted empty field.
  AppendReportRow(report, {"(folder)\\Inbox", "one, two\r\nthree", "nodate", "attachment_002.bin", 0,
                           AttachmentStatus::SkippedSmall, ""});
  EXPECT_EQ(report,
            "\xEF\xBB\xBF"
            "Folder,Subject,Date,Attachment,Size,Status,Output\r\n"
            "\"(folder)\\Inbox\",\"Re: \"\"Offer\"\"\",\"2021-03-04\",\"a.pdf\",\"20480\",\"extracted\","
            "\"/dest/(folder)/Inbox/a.pdf\"\r\n"
            "\"(folder)\\Inbox\",\"one, two\r\nthree\",\"nodate\",\"attachment_002.bin\",\"0\","
            "\"skipped-small\",\"\"\r\n");
}

TEST(AttachmentReport, LargeSizesAreWrittenInFull) {
  std::string report;
  // A row needs no header before it, and a size above the 32-bit range comes out with all its
  // digits.
  AppendReportRow(report, {"f", "s", "d", "n", 5'000'000'000ULL, AttachmentStatus::WriteFailed, "/o"});
  EXPECT_EQ(report, "\"f\",\"s\",\"d\",\"n\",\"5000000000\",\"write-failed\",\"/o\"\r\n");
}

TEST(AttachmentReport, LiesInTheDestinationItself) {
  EXPECT_EQ(AttachmentReportPath("/dest"), fs::path("/dest/attachments-report.csv"));
}

}  // namespace
