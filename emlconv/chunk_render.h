// Renders the chunk pages of a combined batch to PDF parts, each block a page of one
// converter kept running for the batch, and splits a failing block in halves to retry
// within a time budget.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mail/helpers/html_to_pdf_runner.h"
#include "mail/helpers/page_runner.h"

namespace quillfen {

// min(1800, ((bytes >> 20) + 2) * 60).
std::uint32_t ChunkTimeoutSeconds(std::uint64_t bytes);

struct ChunkLossStats {
  std::uint32_t blocksLost = 0;
  int messagesLost = 0;
  std::string firstError;
};

// One block of letter sections: a page file, its bytes and its sections.
struct ChunkBlock {
  std::filesystem::path page;
  std::uint64_t bytes = 0;
  int messages = 0;
};

// Test hooks read from the environment: chunks (from 1) that fail always or on their first
// run, and the retry budget in seconds.
struct ChunkFailureHooks {
  std::uint32_t failChunk = 0;
  std::uint32_t failChunkOnce = 0;
  static ChunkFailureHooks FromEnvironment();
  // QUILLFEN_RETRY_BUDGET when set, else the given default.
  static std::uint32_t RetryBudget(std::uint32_t fallback);
};

class ChunkRenderer {
 public:
  // The parts go to the job folder; notes name output, the PDF they are joined into.
  ChunkRenderer(std::filesystem::path tool, std::filesystem::path jobFolder, std::filesystem::path output,
                ChunkFailureHooks hooks)
      : tool_(std::move(tool)),
        jobFolder_(std::move(jobFolder)),
        output_(std::move(output)),
        hooks_(hooks),
        pages_(LongLivedConverter(tool_)) {}

  // Renders chunk number (from 1) of total; the parts that render are appended in order.
  void RenderChunk(const ChunkBlock& chunk, std::uint32_t number, std::uint32_t total);

  const std::vector<std::filesystem::path>& parts() const { return parts_; }
  const ChunkLossStats& losses() const { return losses_; }

 private:
  void RenderBlock(const ChunkBlock& block, int depth, std::uint32_t number, std::uint32_t total,
                   std::uint32_t& budget);
  // Writes halves A and B of the block's sections; false when it has fewer than two.
  bool SplitChunk(const ChunkBlock& block, ChunkBlock& halfA, ChunkBlock& halfB);

  std::filesystem::path tool_;
  std::filesystem::path jobFolder_;
  std::filesystem::path output_;
  ChunkFailureHooks hooks_;
  std::uint32_t partCounter_ = 0;
  std::vector<std::filesystem::path> parts_;
  ChunkLossStats losses_;
  PageRunner pages_;
};

}  // namespace quillfen
