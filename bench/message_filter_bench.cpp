// Filtering a large folder's cached rows, as the message list does on Apply: no filter,
// a subject search and a search of every field with a date range.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "shell/window/message_filters.h"

namespace {

// Subjects are unique per index, senders repeat every 500 rows, every third row has attachments,
// and delivery times step by 600,000,000 from a fixed start.
std::vector<brantic::PstMessageInfo> MakeRows(std::size_t count) {
  std::vector<brantic::PstMessageInfo> rows(count);
  for (std::size_t i = 0; i < count; ++i) {
    rows[i].subject = "Re: Quarterly gas contract review #" + std::to_string(i);
    rows[i].senderName = "Sender Number " + std::to_string(i % 500);
    rows[i].senderAddress = "sender" + std::to_string(i % 500) + "@example.com";
    rows[i].displayTo = "Recipient One; Recipient Two";
    // For the last of 50,000 rows, the offset from the start is 49,999 * 600,000,000 =
    // 29,999,400,000,000.
    rows[i].deliveryTime = 127'000'000'000'000'000ULL + i * 600'000'000ULL;
    rows[i].hasAttachments = i % 3 == 0;
  }
  return rows;
}

// The filter is prepared inside the loop, so each pass times building MessageRowFilter and then
// testing every row; passing goes to DoNotOptimize so the loop is kept.
void Filter(benchmark::State& state, const MessageFilter& filter) {
  const auto rows = MakeRows(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const MessageRowFilter prepared(filter);
    std::size_t passing = 0;
    for (const auto& row : rows) passing += prepared.Passes(row) ? 1 : 0;
    benchmark::DoNotOptimize(passing);
  }
  // Items are rows tested, that is iterations times state.range(0), so the report shows rows per
  // second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_NoFilter(benchmark::State& state) { Filter(state, MessageFilter{}); }

void BM_SubjectSearch(benchmark::State& state) {
  MessageFilter filter;
  // The case differs from the rows' subjects, which read "Re: Quarterly gas contract review #"
  // followed by the index.
  filter.searchText = L"CONTRACT review #99";
  filter.searchKind = SearchKind::kSubject;
  Filter(state, filter);
}

void BM_AnyFieldSearchAndDates(benchmark::State& state) {
  MessageFilter filter;
  // No row holds this text: displayTo names only Recipient One and Recipient Two, and the senders
  // read "Sender Number".
  filter.searchText = L"recipient three";
  filter.from = LocalDay{2003, 1, 1};
  filter.to = LocalDay{2004, 12, 31};
  // Limits the rows to every third one, the rows with attachments.
  filter.onlyWithAttachments = true;
  Filter(state, filter);
}

// Each of the three runs filters 50,000 rows.
BENCHMARK(BM_NoFilter)->Arg(50'000);
BENCHMARK(BM_SubjectSearch)->Arg(50'000);
BENCHMARK(BM_AnyFieldSearchAndDates)->Arg(50'000);

}  // namespace

BENCHMARK_MAIN();
