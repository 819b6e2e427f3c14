// Writing generated mailboxes with tools/pst_writer's library: a 1 GB one (20,000 messages)
// and one of 100,000 small messages.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "tests/support/scratch_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;

namespace {

// Each recipe is written as a whole mailbox into a scratch folder; the counters report the last
// written file's size and the recipe's message count.
void WriteGenerated(benchmark::State& state, pstwriter::GeneratorRecipe recipe) {
  testsupport::ScratchFolder scratch;
  const fs::path mailbox = scratch.path() / "generated.pst";
  for (auto _ : state) {
    // Every iteration writes into a missing file, not over the previous run's output.
    fs::remove(mailbox);
    pstwriter::WriteGeneratedMailbox(mailbox, recipe);
  }
  // The size is read after the loop, so it is the file from the final iteration.
  state.counters["bytes"] = static_cast<double>(fs::file_size(mailbox));
  state.counters["messages"] = static_cast<double>(recipe.messageCount);
}

}  // namespace

// A single timed write per recipe, reported in seconds.
BENCHMARK_CAPTURE(WriteGenerated, one_gigabyte, pstwriter::GeneratorRecipe{1, 12, 20000, 3, 33000, true, true})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(WriteGenerated, many_small, pstwriter::GeneratorRecipe{2, 12, 100000, 3, 500, true, true})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

BENCHMARK_MAIN();
