// Time and heap cost of making the fourteen permission catalogues, alone and
// as part of the whole context build.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "context/context.h"
#include "platform/permissions.h"

namespace {

// Every allocation of the process goes through these counters.
std::atomic<size_t> g_allocations{0};
std::atomic<size_t> g_requested{0};  // bytes asked for
std::atomic<long long> g_live{0};    // bytes held now, as the allocator sized them

void* counted(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  g_requested.fetch_add(size, std::memory_order_relaxed);
  g_live.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}

void uncounted(void* p) noexcept {
  if (p == nullptr) return;
  g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}

struct Snapshot {
  size_t allocations = g_allocations.load();
  size_t requested = g_requested.load();
  long long live = g_live.load();
};

template <class Build>
void measure(benchmark::State& state, Build build) {
  size_t allocations = 0, requested = 0;
  long long retained = 0;
  for (auto _ : state) {
    Snapshot before;
    auto made = build();
    Snapshot after;
    benchmark::DoNotOptimize(made);
    // Tearing the record down is not part of the build.
    state.PauseTiming();
    { auto gone = std::move(made); }
    state.ResumeTiming();
    allocations = after.allocations - before.allocations;
    requested = after.requested - before.requested;
    retained = after.live - before.live;
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["bytes_allocated"] = static_cast<double>(requested);
  state.counters["bytes_retained"] = static_cast<double>(retained);
}

void BM_BuildAccessAuthority(benchmark::State& state) {
  measure(state, [] { return tovrik::platform::build_access_authority(); });
}
BENCHMARK(BM_BuildAccessAuthority)->Unit(benchmark::kMicrosecond);

void BM_BuildContext(benchmark::State& state) {
  measure(state, [] { return tovrik::context::build_context(tovrik::platform::EmbeddedAssetTable{}); });
}
BENCHMARK(BM_BuildContext)->Unit(benchmark::kMicrosecond);

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
