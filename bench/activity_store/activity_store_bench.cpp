// Snapshot insert throughput on the encrypted activity database. The search benchmark is
// search_bench.cpp.
#include <benchmark/benchmark.h>

#include "corpus.h"

namespace velka::activity_store::bench {
namespace {

// Snapshots inserted one statement each in autocommit (WAL, synchronous NORMAL), the full-text
// index kept in step by the triggers; `batch` > 1 wraps that many rows in one transaction.
void BM_Insert(benchmark::State& state) {
  test_support::TempDir dir;
  auto store = open_store(dir);
  Words words(3);
  const auto batch = static_cast<std::size_t>(state.range(0));
  std::vector<Snapshot> snapshots;
  for (std::size_t i = 0; i < 512; ++i) snapshots.push_back(make_snapshot(words, i, nullptr));
  std::size_t next = 0;
  for (auto _ : state) {
    auto db = store->lock();
    if (batch > 1) (void)(*db)->exec("BEGIN");
    for (std::size_t i = 0; i < batch; ++i) insert(**db, snapshots[next++ % snapshots.size()]);
    if (batch > 1) (void)(*db)->exec("COMMIT");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
}
BENCHMARK(BM_Insert)->ArgName("batch")->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velka::activity_store::bench
