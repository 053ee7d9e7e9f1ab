// Times a processor's construction and destruction: parameters, engine, project and the factory samples.
#include <benchmark/benchmark.h>

#include "plugin/DrumProcessor.h"

static void BM_ProcessorConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<TarvikProcessor>();
        benchmark::DoNotOptimize (processor.get());
    }
}
BENCHMARK (BM_ProcessorConstruction)->Unit (benchmark::kMillisecond)->MinTime (2.0);

