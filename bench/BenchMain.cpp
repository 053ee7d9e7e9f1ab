// The benchmarks' entry point: the processors they build keep their user folder in a temporary home.
#include "../tests/plugin/TempFolders.h"

#include <benchmark/benchmark.h>

int main (int argc, char** argv)
{
    const TempHome home;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
