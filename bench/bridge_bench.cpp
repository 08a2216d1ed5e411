// Reading one posted message in the host: wide (members of about 50 bytes
// each, up to 1,000,000 members and 50 MB) and deep (up to 1,000,000 levels),
// with the key and without it. Time per byte stays flat as the size grows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/dispatch.h"

namespace {

using tovrik::platform::read_bridge_message;

constexpr std::string_view kKey = "abcdefghij0123456789";

std::string wide(int64_t members) {
  std::string text = R"({"cmd":"greet","payload":{"name":"x")";
  text.reserve(static_cast<size_t>(members) * 50 + 64);
  char member[96];
  for (int64_t i = 0; i < members; ++i) {
    std::snprintf(member, sizeof member, R"(,"member%08lld":"value of the member number %08lld")",
                  static_cast<long long>(i), static_cast<long long>(i));
    text += member;
  }
  return text + "}}";
}

std::string deep(int64_t depth) {
  return R"({"cmd":"greet","payload":)" + std::string(static_cast<size_t>(depth), '[') +
         std::string(static_cast<size_t>(depth), ']') + "}";
}

void read(benchmark::State& state, std::string text) {
  for (auto _ : state) {
    auto outcome = read_bridge_message(text, kKey);
    benchmark::DoNotOptimize(outcome);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_WideWithKey(benchmark::State& state) { read(state, std::string(kKey) + wide(state.range(0))); }
void BM_WideWithoutKey(benchmark::State& state) { read(state, wide(state.range(0))); }
void BM_DeepWithKey(benchmark::State& state) { read(state, std::string(kKey) + deep(state.range(0))); }
void BM_DeepWithoutKey(benchmark::State& state) { read(state, deep(state.range(0))); }

BENCHMARK(BM_WideWithKey)->DenseRange(250'000, 1'000'000, 250'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideWithoutKey)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepWithKey)->DenseRange(250'000, 1'000'000, 250'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepWithoutKey)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// An everyday call, for the host's share of a round trip.
void BM_GreetCall(benchmark::State& state) {
  read(state, std::string(kKey) + R"({"cmd":"greet","payload":{"name":"Tovrik User"}})");
}
BENCHMARK(BM_GreetCall);

}  // namespace
