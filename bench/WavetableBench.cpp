// Times the wavetable builds (all 128 tables on one core, and table 0 alone) and measures the bank's memory.
#include <benchmark/benchmark.h>

#include "omb/WavetableBank.h"

#include <chrono>
#include <malloc.h>
#include <thread>

namespace
{
std::unique_ptr<omb::Wavetable> buildTable (int i)
{
    return omb::Wavetable::build ([i] (int frame, float* out) { omb::generate (i / 8, i % 8, frame, out); });
}

size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
} // namespace

static void BM_BuildAllTables (benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < omb::Wavetable::kNumTables; ++i)
            benchmark::DoNotOptimize (buildTable (i)->data[0]);
}
BENCHMARK (BM_BuildAllTables)->Unit (benchmark::kMillisecond)->Iterations (3);

static void BM_BuildTable0 (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (buildTable (0)->data[0]);
}
BENCHMARK (BM_BuildTable0)->Unit (benchmark::kMillisecond);

// The heap the bank holds once it has built the given number of tables (variant 0 of each family first).
static void BM_BankMemory (benchmark::State& state)
{
    const int tables = (int) state.range (0);
    size_t bytes = 0;
    for (auto _ : state)
    {
        const size_t before = heapInUse();
        const omb::WavetableBank::Handle bank;
        for (int k = 0; k < tables; ++k)
        {
            const int i = tables == 16 ? 8 * k : k;
            while (i != 0 && omb::WavetableBank::get (i) == omb::WavetableBank::get (0))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        bytes = heapInUse() - before;
    }
    state.counters["bytes"] = (double) bytes;
    state.counters["MB"] = (double) bytes / (1024.0 * 1024.0);
}
BENCHMARK (BM_BankMemory)->Arg (16)->Arg (128)->Unit (benchmark::kMillisecond)->Iterations (1);
