/*
 * Rewrites a PDF's ToUnicode maps so that codes mapped to CJK radicals map to the unified
 * ideographs of the table instead. UnifyRadicalsForPage first scans the page's HTML with
 * MayDrawRadicalTwins and goes on only when a radical or one of its ideographs appears.
 * UnifyRadicalsInPdf then passes each distinct /ToUnicode stream through UnifyRadicalsInCmap,
 * which finds the bfchar and bfrange sections and has RewriteSection rewrite their destinations. A
 * changed document is written to a work file beside the PDF, checked with IsWholePdf, and only
 * then committed over the original.
 */
#include "mail/helpers/pdf_radical_text.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <array>
#include <cstdio>
#include <exception>
#include <set>
#include <system_error>

#include "mail/helpers/aside_file_pipeline.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/pdf_check.h"
#include "platform/aside_file.h"
#include "platform/text.h"

namespace {

constexpr char32_t kFirstKangxi = 0x2F00;
// The unified ideographs of the Kangxi radicals U+2F00-U+2FD5, in order.
constexpr std::array<char16_t, 214> kKangxiIdeographs = {
    0x4E00, 0x4E28, 0x4E36, 0x4E3F, 0x4E59, 0x4E85, 0x4E8C, 0x4EA0, 0x4EBA, 0x513F, 0x5165, 0x516B,
    0x5182, 0x5196, 0x51AB, 0x51E0, 0x51F5, 0x5200, 0x529B, 0x52F9, 0x5315, 0x531A, 0x5338, 0x5341,
    0x535C, 0x5369, 0x5382, 0x53B6, 0x53C8, 0x53E3, 0x56D7, 0x571F, 0x58EB, 0x5902, 0x590A, 0x5915,
    0x5927, 0x5973, 0x5B50, 0x5B80, 0x5BF8, 0x5C0F, 0x5C22, 0x5C38, 0x5C6E, 0x5C71, 0x5DDB, 0x5DE5,
    0x5DF1, 0x5DFE, 0x5E72, 0x5E7A, 0x5E7F, 0x5EF4, 0x5EFE, 0x5F0B, 0x5F13, 0x5F50, 0x5F61, 0x5F73,
    0x5FC3, 0x6208, 0x6236, 0x624B, 0x652F, 0x6534, 0x6587, 0x6597, 0x65A4, 0x65B9, 0x65E0, 0x65E5,
    0x66F0, 0x6708, 0x6728, 0x6B20, 0x6B62, 0x6B79, 0x6BB3, 0x6BCB, 0x6BD4, 0x6BDB, 0x6C0F, 0x6C14,
    0x6C34, 0x706B, 0x722A, 0x7236, 0x723B, 0x723F, 0x7247, 0x7259, 0x725B, 0x72AC, 0x7384, 0x7389,
    0x74DC, 0x74E6, 0x7518, 0x751F, 0x7528, 0x7530, 0x758B, 0x7592, 0x7676, 0x767D, 0x76AE, 0x76BF,
    0x76EE, 0x77DB, 0x77E2, 0x77F3, 0x793A, 0x79B8, 0x79BE, 0x7A74, 0x7ACB, 0x7AF9, 0x7C73, 0x7CF8,
    0x7F36, 0x7F51, 0x7F8A, 0x7FBD, 0x8001, 0x800C, 0x8012, 0x8033, 0x807F, 0x8089, 0x81E3, 0x81EA,
    0x81F3, 0x81FC, 0x820C, 0x821B, 0x821F, 0x826E, 0x8272, 0x8278, 0x864D, 0x866B, 0x8840, 0x884C,
    0x8863, 0x897E, 0x898B, 0x89D2, 0x8A00, 0x8C37, 0x8C46, 0x8C55, 0x8C78, 0x8C9D, 0x8D64, 0x8D70,
    0x8DB3, 0x8EAB, 0x8ECA, 0x8F9B, 0x8FB0, 0x8FB5, 0x9091, 0x9149, 0x91C6, 0x91CC, 0x91D1, 0x9577,
    0x9580, 0x961C, 0x96B6, 0x96B9, 0x96E8, 0x9751, 0x975E, 0x9762, 0x9769, 0x97CB, 0x97ED, 0x97F3,
    0x9801, 0x98A8, 0x98DB, 0x98DF, 0x9996, 0x9999, 0x99AC, 0x9AA8, 0x9AD8, 0x9ADF, 0x9B25, 0x9B2F,
    0x9B32, 0x9B3C, 0x9B5A, 0x9CE5, 0x9E75, 0x9E7F, 0x9EA5, 0x9EBB, 0x9EC3, 0x9ECD, 0x9ED1, 0x9EF9,
    0x9EFD, 0x9F0E, 0x9F13, 0x9F20, 0x9F3B, 0x9F4A, 0x9F52, 0x9F8D, 0x9F9C, 0x9FA0,
};
constexpr char32_t kRadicalMother = 0x2E9F;   // CJK radical mother
constexpr char32_t kRadicalTurtle = 0x2EF3;   // CJK radical C-simplified turtle

// Destinations are read as UTF-16 units of four hex digits; a token whose digit count is not a
// multiple of four is kept unchanged.
constexpr std::size_t kUtf16Digits = 4;
// Bounds how many codes one bfrange may be expanded into.
constexpr unsigned kMaxRangeCodes = 0x10000;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Digits must already be hex; "| 0x20" folds 'A'-'F' onto 'a'-'f' so one formula serves both.
// Example: "2F00" gives 2*4096 + 15*256 = 12032.
unsigned HexValue(std::string_view digits) {
  unsigned value = 0;
  for (const char c : digits) {
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value;
}

// Four uppercase digits of the low 16 bits; 0x12345 gives "2345".
std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// The hex string token "<...>" starting at cmap[at], or empty.
std::string_view HexTokenAt(std::string_view cmap, std::size_t at) {
  // A "<<" opens a dictionary, not a string, so it gives empty, as do a missing '>' and any
  // non-hex byte inside. The token keeps both brackets, and "<>" comes back as a two-byte token.
  if (at >= cmap.size() || cmap[at] != '<' || (at + 1 < cmap.size() && cmap[at + 1] == '<')) return {};
  const std::size_t end = cmap.find('>', at);
  if (end == std::string_view::npos) return {};
  for (std::size_t i = at + 1; i < end; ++i) {
    if (!IsHexDigit(cmap[i])) return {};
  }
  return cmap.substr(at, end - at + 1);
}

// A destination token with each UTF-16 unit that is a radical replaced by its ideograph.
std::string UnifiedDestination(std::string_view token) {
  // Each unit is looked up on its own; units that are not radicals keep their original digits and
  // case, while replaced ones are written by Hex4 in uppercase. Surrogate units are never
  // radicals, so they pass through.
  const std::string_view digits = token.substr(1, token.size() - 2);
  if (digits.size() % kUtf16Digits != 0) return std::string(token);
  std::string out = "<";
  for (std::size_t i = 0; i < digits.size(); i += kUtf16Digits) {
    const unsigned unit = HexValue(digits.substr(i, kUtf16Digits));
    const char32_t unified = UnifiedIdeographOf(unit);
    out += unified == unit ? std::string(digits.substr(i, kUtf16Digits)) : Hex4(unified);
  }
  return out + ">";
}

// Skips blanks from at; the position of the next other byte.
std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
  return at;
}

// Rewrites the lines of one bfchar or bfrange section [from, to) into out.
void RewriteSection(std::string_view cmap, std::size_t from, std::size_t to, bool ranges, std::string& out) {
  std::size_t at = from;
  // Each pass copies one entry: the blank text and source tokens verbatim, then the destination
  // rewritten. At the first thing that is not an entry, the loop stops, and the final append
  // copies the rest of the section unchanged.
  while (at < to) {
    // Sources: one token for a char, two for a range.
    std::size_t next = SkipBlanks(cmap, at);
    std::string_view low = HexTokenAt(cmap, next);
    // Stops when no hex token starts here or it lies at or past `to`.
    if (low.empty() || next >= to) break;
    std::size_t afterSources = next + low.size();
    std::string_view high = low;
    if (ranges) {
      const std::size_t highAt = SkipBlanks(cmap, afterSources);
      high = HexTokenAt(cmap, highAt);
      if (high.empty()) break;
      afterSources = highAt + high.size();
    }
    out.append(cmap.substr(at, afterSources - at));
    const std::size_t destinationAt = SkipBlanks(cmap, afterSources);
    out.append(cmap.substr(afterSources, destinationAt - afterSources));
    // In an array destination, each hex token inside is rewritten, and every other byte, brackets
    // and blanks included, is copied as is.
    if (destinationAt < to && cmap[destinationAt] == '[') {
      const std::size_t close = cmap.find(']', destinationAt);
      if (close == std::string_view::npos || close > to) {
        // An unclosed array ends the rewriting; the text from it on is copied unchanged.
        at = destinationAt;
        break;
      }
      std::size_t inside = destinationAt;
      while (inside <= close) {
        const std::string_view token = HexTokenAt(cmap, inside);
        if (token.empty()) {
          out += cmap[inside++];
          continue;
        }
        out += UnifiedDestination(token);
        inside += token.size();
      }
      at = close + 1;
      continue;
    }
    const std::string_view destination = HexTokenAt(cmap, destinationAt);
    if (destination.empty()) {
      at = destinationAt;
      break;
    }
    // For a range, code lowCode+i maps to first+i.
    const unsigned first = HexValue(destination.substr(1, destination.size() - 2));
    const unsigned lowCode = HexValue(low.substr(1, low.size() - 2));
    const unsigned highCode = HexValue(high.substr(1, high.size() - 2));
    // A range runs over at most the 65536 two-byte codes; a reversed one is left as it is.
    const unsigned count = highCode >= lowCode && highCode - lowCode < kMaxRangeCodes ? highCode - lowCode + 1 : 0;
    bool touchesRadical = false;
    // Only a destination of exactly one UTF-16 unit is examined; a longer one in a range counts as
    // touching no radical.
    if (destination.size() == kUtf16Digits + 2) {
      for (unsigned i = 0; i < count; ++i) touchesRadical |= UnifiedIdeographOf(first + i) != first + i;
    }
    // A bfchar destination is always rewritten unit by unit; a range that reaches no radical keeps
    // its single destination token.
    if (!ranges || !touchesRadical) {
      out += ranges ? std::string(destination) : UnifiedDestination(destination);
    } else {
      // A range whose incremented destinations pass a radical becomes an array.
      out += "[";
      // Example: first 0x2EFF with count 3 becomes [<2EFF> and then the table's ideographs for
      // U+2F00 and U+2F01], one entry per code.
      for (unsigned i = 0; i < count; ++i) out += (i ? " <" : "<") + Hex4(UnifiedIdeographOf(first + i)) + ">";
      out += "]";
    }
    // Goes on after the destination; the blanks before the next entry are copied with that entry.
    at = destinationAt + destination.size();
  }
  // Whatever remains of the section, after the last entry or from where parsing stopped, is copied
  // unchanged, so no byte of the stream is dropped.
  out.append(cmap.substr(at, to - at));
}

}  // namespace

// The table is indexed by code point minus U+2F00, so U+2F00 takes the first entry and U+2FD5 the
// 214th. Two radicals outside that block have their own mappings, and every other value comes back
// unchanged.
char32_t UnifiedIdeographOf(char32_t codePoint) {
  if (codePoint >= kFirstKangxi && codePoint < kFirstKangxi + kKangxiIdeographs.size()) {
    return kKangxiIdeographs[codePoint - kFirstKangxi];
  }
  if (codePoint == kRadicalMother) return 0x6BCD;
  if (codePoint == kRadicalTurtle) return 0x9F9F;
  return codePoint;
}

bool MayDrawRadicalTwins(std::string_view utf8) {
  // Built once, on first call, as a function-local static: the ideographs that some radical maps
  // to.
  static const std::set<char32_t> twins = [] {
    std::set<char32_t> ideographs(kKangxiIdeographs.begin(), kKangxiIdeographs.end());
    ideographs.insert({0x6BCD, 0x9F9F});
    return ideographs;
  }();
  for (std::size_t at = 0; at < utf8.size();) {
    // Radicals and their ideographs are three-byte characters from U+2E80 on.
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // A byte below 0xE2 cannot lead a three-byte sequence from U+2E80 on, so it is skipped one at
    // a time.
    if (lead < 0xE2) {
      ++at;
      continue;
    }
    const char32_t c = platform::DecodeUtf8(utf8, at);
    // True on a radical itself or on any of its ideographs; the first such character ends the
    // scan.
    if (UnifiedIdeographOf(c) != c || twins.count(c) != 0) return true;
  }
  return false;
}

std::string UnifyRadicalsInCmap(std::string_view cmap) {
  std::string out;
  out.reserve(cmap.size());
  std::size_t done = 0;
  for (;;) {
    // Of the two section kinds, the nearer one is handled next; a missing kind gives npos, which
    // min passes over unless both are missing.
    const std::size_t charStart = cmap.find("beginbfchar", done);
    const std::size_t rangeStart = cmap.find("beginbfrange", done);
    const std::size_t start = std::min(charStart, rangeStart);
    if (start == std::string_view::npos) break;
    const bool ranges = start == rangeStart;
    // 11 and 12 are the lengths of "beginbfchar" and "beginbfrange".
    const std::size_t bodyStart = start + (ranges ? 12 : 11);
    const std::size_t end = cmap.find(ranges ? "endbfrange" : "endbfchar", bodyStart);
    // A section without its end keyword is left as it is, along with all that follows it.
    if (end == std::string_view::npos) break;
    // The text before the section and its begin keyword are copied verbatim.
    out.append(cmap.substr(done, bodyStart - done));
    RewriteSection(cmap, bodyStart, end, ranges, out);
    // The end keyword is copied with the next stretch or by the final append.
    done = end;
  }
  out.append(cmap.substr(done));
  return out;
}

bool UnifyRadicalsInPdf(const std::filesystem::path& pdf, std::string& error) {
  platform::AsideFile file;
  std::error_code written;
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processFile(pdf.c_str());
    // A map shared by several fonts is rewritten only once.
    std::set<QPDFObjGen> seen;
    bool changed = false;
    for (QPDFObjectHandle& object : document.getAllObjects()) {
      if (!object.isDictionary() || !object.hasKey("/ToUnicode")) continue;
      QPDFObjectHandle map = object.getKey("/ToUnicode");
      if (!map.isStream() || !seen.insert(map.getObjGen()).second) continue;
      // The data is decoded with generalized filters so the CMap is plain text.
      const std::shared_ptr<Buffer> data = map.getStreamData(qpdf_dl_generalized);
      const std::string cmap(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      std::string unified = UnifyRadicalsInCmap(cmap);
      if (unified == cmap) continue;
      // The null filter and parameters store the new map unfiltered; setCompressStreams compresses
      // it when written.
      map.replaceStreamData(unified, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
      changed = true;
    }
    // When no map changed, the file is not rewritten at all.
    if (!changed) return true;
    file = platform::AsideFile::Create(pdf, platform::Placement::kReplace, written);
    if (written) {
      error = CannotWriteText(pdf, written);
      return false;
    }
    AsideFilePipeline pipeline(file, "PDF text layer");
    QPDFWriter writer(document);
    writer.setOutputPipeline(&pipeline);
    writer.setCompressStreams(true);
    writer.write();
    written = pipeline.error();
  } catch (const std::exception& failure) {
    error = failure.what();
    return false;
  }
  if (written) {
    error = CannotWriteText(pdf, written);
    return false;
  }
  // The rewritten file replaces the converter's only when it is whole.
  std::string why;
  // The work file's name is joined to the PDF's folder, and that file is checked before it may
  // replace the original.
  if (!IsWholePdf(pdf.parent_path() / file.temporaryName(), why)) {
    error = "The rewritten " + pdf.string() + " is not a whole PDF: " + why + ".";
    return false;
  }
  written = file.Commit();
  if (written) {
    error = CannotWriteText(pdf, written);
    return false;
  }
  return true;
}

// An unreadable page, or one with no radical or twin, leaves the PDF untouched and counts as
// success.
bool UnifyRadicalsForPage(const std::filesystem::path& html, const std::filesystem::path& pdf, std::string& error) {
  std::string page;
  if (!ReadFileBytes(html, page) || !MayDrawRadicalTwins(page)) return true;
  return UnifyRadicalsInPdf(pdf, error);
}
