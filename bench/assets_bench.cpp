// The asset table on the real page: decoding the script through the provider
// against a bare Brotli decode of the same bytes, and the cost of a lookup.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "context/assets.h"
#include "platform/serve.h"

namespace {

using tovrik::platform::AssetEntry;
using tovrik::platform::EmbeddedAssetTable;

// A function-local static, so the table is fetched once, on first use, and shared by every
// benchmark; building it is never timed.
const EmbeddedAssetTable& table() {
  static const EmbeddedAssetTable t = tovrik::context::embedded_asset_table();
  return t;
}

// Returns the first entry whose key ends with the suffix. With an empty table, as the placeholder
// definition returns, this throws before any timed loop starts.
const AssetEntry& entry_ending(std::string_view suffix) {
  for (const AssetEntry& entry : table().assets.entries) {
    if (entry.key.ends_with(suffix)) return entry;
  }
  throw std::runtime_error("no asset ending in " + std::string(suffix));
}

void BM_AssetGetScript(benchmark::State& state) {
  // The provider and the key are made outside the loop, so only asset_get is timed.
  const auto provider = tovrik::platform::make_asset_provider(table());
  const std::string key(entry_ending(".js").key);
  for (auto _ : state) {
    auto bytes = provider->asset_get(key);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_AssetGetScript)->Unit(benchmark::kMillisecond);

// The floor: one-shot decode into a buffer already of the decoded size.
void BM_BareBrotliDecodeScript(benchmark::State& state) {
  const AssetEntry& script = entry_ending(".js");
  // The decoded length is found once, untimed. The arrow dereferences the optional, so a failed
  // decode here is not checked.
  const size_t decoded_size = tovrik::platform::brotli_decode(script.stored)->size();
  std::vector<uint8_t> out(decoded_size);
  for (auto _ : state) {
    // The size is reset each pass because BrotliDecoderDecompress takes it as the buffer's
    // capacity and writes the decoded length back into it.
    size_t size = out.size();
    const auto result = BrotliDecoderDecompress(script.stored.size(), script.stored.data(), &size, out.data());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_BareBrotliDecodeScript)->Unit(benchmark::kMillisecond);

// A bare decode that, like asset_get, hands out a new buffer every time.
void BM_BareBrotliDecodeScriptFreshBuffer(benchmark::State& state) {
  const AssetEntry& script = entry_ending(".js");
  const size_t decoded_size = tovrik::platform::brotli_decode(script.stored)->size();
  for (auto _ : state) {
    // The buffer is allocated inside the loop, so allocation and zero-filling count in the time,
    // unlike the benchmark above.
    std::vector<uint8_t> out(decoded_size);
    size_t size = out.size();
    const auto result = BrotliDecoderDecompress(script.stored.size(), script.stored.data(), &size, out.data());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_BareBrotliDecodeScriptFreshBuffer)->Unit(benchmark::kMillisecond);

void BM_LookupPresent(benchmark::State& state) {
  const std::string key(entry_ending(".js").key);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tovrik::platform::find_entry(table().assets, key));
  }
}
BENCHMARK(BM_LookupPresent);

void BM_LookupAbsent(benchmark::State& state) {
  // A route-like key that is taken to match no file, to time a lookup that misses.
  const std::string key = "/accounts/settings/profile";
  for (auto _ : state) {
    benchmark::DoNotOptimize(tovrik::platform::find_entry(table().assets, key));
  }
}
BENCHMARK(BM_LookupAbsent);

void BM_ServeRoot(benchmark::State& state) {
  const auto provider = tovrik::platform::make_asset_provider(table());
  // kOrigin followed by "/" is the root request, served anew on each iteration, and reported in
  // microseconds, not milliseconds.
  const std::string uri = std::string(tovrik::platform::kOrigin) + "/";
  for (auto _ : state) {
    auto response = tovrik::platform::serve_request(*provider, uri);
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BM_ServeRoot)->Unit(benchmark::kMicrosecond);

}  // namespace
