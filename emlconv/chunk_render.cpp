/*
 * Renders each chunk page of a batch to a numbered PDF part through one long-lived page converter.
 * A failing block is cut at its middle letter section into two new page files, and each half is
 * rendered in turn, down to three levels. A shared retry budget in seconds shrinks by the time
 * each failed half took. Rendered parts are appended in order; a block that cannot be split or
 * retried is counted as lost, and the first error is kept.
 */
#include "emlconv/chunk_render.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "emlconv/byte_text.h"
#include "emlconv/offline_pdf.h"
#include "emlconv/page_shell.h"
#include "mail/helpers/file_helpers.h"
#include "mail/log/eml_log.h"

namespace quillfen {
namespace {

constexpr int kMaxSplitDepth = 3;
constexpr std::uint32_t kMinSplitBudgetSeconds = 30;
constexpr std::string_view kSectionStart = "<section class=\"eml-letter\">";

// A decimal variable of fewer than 16 characters; unset, malformed or below 1 gives 0.
std::uint32_t ReadCount(const char* name, bool& set) {
  const char* value = std::getenv(name);
  set = value != nullptr;
  // Values of 16 or more characters are refused before strtol, and results are clamped to
  // UINT32_MAX; "0", "-3" and "abc" give 0, which matches no chunk number.
  if (value == nullptr || std::strlen(value) >= 16) return 0;
  const long number = std::strtol(value, nullptr, 10);
  return number < 1 ? 0 : static_cast<std::uint32_t>(std::min<long>(number, UINT32_MAX));
}

std::filesystem::path JobFile(const std::filesystem::path& folder, const char* pattern, std::uint32_t number) {
  char name[40];
  std::snprintf(name, sizeof name, pattern, number);
  return folder / name;
}

}  // namespace

std::uint32_t ChunkTimeoutSeconds(std::uint64_t bytes) {
  // Two minutes plus one per whole MiB, capped at 30 minutes: a 5 MiB block gets (5 + 2) * 60 =
  // 420 seconds, and anything from 28 MiB up gets 1800.
  const std::uint64_t seconds = ((bytes >> 20) + 2) * 60;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(1800, seconds));
}

ChunkFailureHooks ChunkFailureHooks::FromEnvironment() {
  bool set = false;
  ChunkFailureHooks hooks;
  hooks.failChunk = ReadCount("QUILLFEN_FAIL_CHUNK", set);
  hooks.failChunkOnce = ReadCount("QUILLFEN_FAIL_CHUNK_ONCE", set);
  return hooks;
}

std::uint32_t ChunkFailureHooks::RetryBudget(std::uint32_t fallback) {
  bool set = false;
  const std::uint32_t budget = ReadCount("QUILLFEN_RETRY_BUDGET", set);
  // A variable that is set but invalid gives a budget of 0 rather than the fallback, which rules
  // out any split retry.
  return set ? budget : fallback;
}

void ChunkRenderer::RenderChunk(const ChunkBlock& chunk, std::uint32_t number, std::uint32_t total) {
  std::uint32_t budget = ChunkFailureHooks::RetryBudget(2 * ChunkTimeoutSeconds(chunk.bytes));
  RenderBlock(chunk, 0, number, total, budget);
}

void ChunkRenderer::RenderBlock(const ChunkBlock& block, int depth, std::uint32_t number, std::uint32_t total,
                                std::uint32_t& budget) {
  // Each attempt takes a fresh part number, so a half never reuses its parent's part name; any
  // earlier file of that name is removed first.
  const std::filesystem::path part = JobFile(jobFolder_, "part_%05u.pdf", partCounter_++);
  std::error_code ignored;
  std::filesystem::remove(part, ignored);
  std::uint32_t timeout = ChunkTimeoutSeconds(block.bytes);
  // The top-level run keeps its full timeout, while halves never get more time than the budget has
  // left.
  if (depth >= 1) timeout = std::min(timeout, budget);
  // failChunkOnce applies only at depth 0, so the halves of such a chunk can succeed; failChunk
  // makes every level fail.
  const bool forced = hooks_.failChunk == number || (depth == 0 && hooks_.failChunkOnce == number);

  ProcessRunResult run;
  std::string error;
  const bool rendered = RunOfflineWkhtmltopdf(tool_, block.page, part, timeout, run, error, output_, &pages_);
  const auto bytes = static_cast<unsigned long long>(block.bytes);
  const auto elapsed = static_cast<unsigned long>(run.elapsedMilliseconds);
  if (rendered && !forced) {
    parts_.push_back(part);
    if (depth == 0) {
      EmlLogPrintf("quillfen: chunk %u/%u ok in %lu ms (%llu bytes, budget %u s)", number, total, elapsed, bytes,
                   timeout);
    } else {
      EmlLogPrintf("quillfen: chunk %u/%u half ok in %lu ms (depth %d, %d message(s), %llu bytes, budget %u s)",
                   number, total, elapsed, depth, block.messages, bytes, timeout);
    }
    return;
  }
  if (forced) error = "chunk failed on purpose (QUILLFEN_FAIL_CHUNK)";
  EmlLogPrintf("quillfen: chunk %u/%u%s FAILED in %lu ms (exit %lu, timeout %s, %d message(s), %llu bytes, "
               "budget %u s): %s",
               number, total, depth >= 1 ? " half" : "", elapsed, static_cast<unsigned long>(run.exitCode),
               run.timedOut ? "yes" : "no", block.messages, bytes, timeout, error.c_str());
  // Only failed halves draw down the budget: with 120 s left, a half that fails after 45 s leaves
  // 75 s.
  if (depth >= 1) budget -= std::min(budget, run.elapsedMilliseconds / 1000);

  const bool splittable = depth < kMaxSplitDepth && block.messages > 1;
  if (splittable && budget < kMinSplitBudgetSeconds) {
    EmlLogPrintf("quillfen: chunk %u/%u retry budget spent, %d message(s) given up", number, total, block.messages);
  }
  ChunkBlock halfA;
  ChunkBlock halfB;
  // A split also needs at least 30 s of budget; otherwise, or when the block has one message, sits
  // at depth 3 or cannot be split, it is counted as lost.
  if (splittable && budget >= kMinSplitBudgetSeconds && SplitChunk(block, halfA, halfB)) {
    EmlLogPrintf("quillfen: chunk %u/%u retry: split into %d + %d message(s) (depth %d)", number, total,
                 halfA.messages, halfB.messages, depth + 1);
    const ChunkFailureHooks saved = hooks_;
    hooks_.failChunkOnce = 0;
    RenderBlock(halfA, depth + 1, number, total, budget);
    RenderBlock(halfB, depth + 1, number, total, budget);
    hooks_ = saved;
    return;
  }
  losses_.blocksLost += 1;
  losses_.messagesLost += block.messages;
  if (losses_.firstError.empty()) losses_.firstError = error;
}

bool ChunkRenderer::SplitChunk(const ChunkBlock& block, ChunkBlock& halfA, ChunkBlock& halfB) {
  std::string page;
  if (!ReadFileBytes(block.page, page)) return false;
  std::vector<std::size_t> starts;
  for (std::size_t at = FindBytes(page, kSectionStart); at != std::string::npos;
       at = FindBytes(page, kSectionStart, at + kSectionStart.size())) {
    starts.push_back(at);
  }
  if (starts.size() < 2) return false;
  const std::size_t pageEnd = page.rfind(kPageEnd);
  // The page-end marker bounds half B only when it follows the last section; both halves get a
  // fresh end marker appended.
  const std::size_t end = pageEnd != std::string::npos && pageEnd >= starts.back() ? pageEnd : page.size();
  // With five sections the middle is index 2: half A takes sections 0 and 1, and half B takes
  // sections 2 to 4.
  const std::size_t middle = starts[starts.size() / 2];
  const std::string_view text(page);
  const std::string head(text.substr(0, starts.front()));
  const std::string a = head + std::string(text.substr(starts.front(), middle - starts.front())) + std::string(kPageEnd);
  const std::string b = head + std::string(text.substr(middle, end - middle)) + std::string(kPageEnd);
  halfA.page = JobFile(jobFolder_, "part_%05u_a.html", partCounter_);
  halfB.page = JobFile(jobFolder_, "part_%05u_b.html", partCounter_);
  // Both half files share one counter value, told apart by _a and _b; advancing the counter keeps
  // later names from reusing it.
  partCounter_ += 1;
  if (!WriteFileBytes(halfA.page, a) || !WriteFileBytes(halfB.page, b)) return false;
  halfA.bytes = a.size();
  halfB.bytes = b.size();
  halfA.messages = static_cast<int>(starts.size() / 2);
  halfB.messages = static_cast<int>(starts.size()) - halfA.messages;
  return true;
}

}  // namespace quillfen
