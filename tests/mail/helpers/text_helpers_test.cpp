/*
 * Checks the text helpers against fixed inputs: conversion between UTF-8 and wide strings, quoting
 * of command arguments, and formatting of a 64-bit FILETIME count as an RFC 822 date in UTC. The
 * table-driven tests stream each case's input after its expectation, so a mismatch names the case
 * that failed.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "mail/helpers/command_quote.h"
#include "mail/helpers/rfc822_date.h"
#include "mail/helpers/wide_text.h"

namespace {

TEST(WideText, MalformedUtf8BecomesReplacementCharacter) {
  // A byte that cannot start a UTF-8 sequence becomes a single U+FFFD, and decoding goes on at the
  // next byte, so the ASCII letter after it survives.
  EXPECT_EQ(Utf8ToWide("\xFF\x41"), L"\uFFFDA");
  EXPECT_EQ(Utf8ToWide(""), L"");
  EXPECT_EQ(WideToUtf8(L"B\u00FCro \U0001F600"), "B\xC3\xBCro \xF0\x9F\x98\x80");
  EXPECT_EQ(WideToUtf8(L""), "");
}

TEST(WideText, WStringFromPtr) {
  EXPECT_EQ(WStringFromPtr(nullptr), L"");
  EXPECT_EQ(WStringFromPtr(L"abc"), L"abc");
}

TEST(QuoteCommandArg, QuotesOnlyWhatNeedsIt) {
  const struct {
    std::wstring argument;
    std::wstring quoted;
  } cases[] = {
      {L"", L""},
      {L"/tools/in.html", L"/tools/in.html"},
      {L"/my files/in.html", L"\"/my files/in.html\""},
      {L"tab\there", L"\"tab\there\""},
      {L"a\"b", L"\"a\\\"b\""},
      {L"dir with blank\\", L"\"dir with blank\\\""},
      {L"C:\\Tools\\in.html", L"C:\\Tools\\in.html"},
  };
  // Empty text and arguments without blanks, tabs or quotes come back as they are; an embedded
  // double quote gets a backslash before it inside the added quotes.
  for (const auto& c : cases) EXPECT_EQ(QuoteCommandArg(c.argument), c.quoted) << c.argument;
}

TEST(FormatRfc822Date, UtcDatesAcrossTheFiletimeRange) {
  const struct {
    std::uint64_t filetime;
    const char* text;
  } cases[] = {
      {0, ""},
      {133541212290000000ull, "Tue, 05 Mar 2024 14:07:09 +0000"},
      {133541212299999999ull, "Tue, 05 Mar 2024 14:07:09 +0000"},  // fractions are dropped
      {1, "Mon, 01 Jan 1601 00:00:00 +0000"},
      {116444736000000000ull, "Thu, 01 Jan 1970 00:00:00 +0000"},
      {125962560000000000ull, "Tue, 29 Feb 2000 00:00:00 +0000"},
      {0x7FFFFFFFFFFFFFFFull, "Thu, 14 Sep 30828 02:48:05 +0000"},
      {0x8000000000000000ull, ""},
      {0xFFFFFFFFFFFFFFFFull, ""},
  };
  // Ticks are 100 ns, so a value just short of the next whole second prints that second. Values
  // with the top bit set give empty text, while the largest positive value still formats.
  for (const auto& c : cases) EXPECT_EQ(FormatRfc822Date(c.filetime), c.text) << c.filetime;
}

}  // namespace
