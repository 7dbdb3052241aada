// Lookups in the embedded web interface: the perfect hash alone, a served file with its Brotli
// decompression, and the fallback of a route to index.html.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "framework/asset_protocol.h"
#include "lib/embedded_assets.h"

namespace {

using velka::framework::AssetEntry;
const auto& table = velka::lib::embedded_asset_table();

void FindEveryKey(benchmark::State& state) {
  for (auto _ : state) {
    for (const AssetEntry& entry : table.entries) {
      benchmark::DoNotOptimize(table.find(entry.key));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(table.entries.size()));
}
BENCHMARK(FindEveryKey);

void FindMissingKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(table.find("/notes/8f6c2a/summary"));
}
BENCHMARK(FindMissingKey);

// Serving the index page and the largest file, each decompressed anew.
void ServeIndex(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(velka::framework::resolve_asset(table, "velka-app://localhost/"));
  }
}
BENCHMARK(ServeIndex);

void ServeLargestFile(benchmark::State& state) {
  const auto largest = std::ranges::max_element(
      table.entries, {}, [](const AssetEntry& entry) { return entry.compressed.size(); });
  const std::string url = "velka-app://localhost" + std::string(largest->key);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto served = velka::framework::resolve_asset(table, url);
    bytes = served ? served->bytes.size() : 0;
    benchmark::DoNotOptimize(served);
  }
  state.SetLabel(std::string(largest->key));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(ServeLargestFile)->Unit(benchmark::kMillisecond);

void ServeRouteFallback(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        velka::framework::resolve_asset(table, "velka-app://localhost/notes/8f6c2a?tab=summary"));
  }
}
BENCHMARK(ServeRouteFallback);

}  // namespace
