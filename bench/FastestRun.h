#pragma once
// What the Google Benchmark programs share: many short repetitions, interleaved at random
// across the benchmarks, so that a busy moment of the machine spoils a few repetitions of
// each rather than one benchmark; the fastest repetition is the one least disturbed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace quavera::bench {

inline constexpr int kRepetitions = 15;
inline constexpr double kRepetitionSeconds = 0.1;

inline double fastestOf(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

// Microseconds a run, kRepetitions of at least kRepetitionSeconds, their fastest as "min".
inline void perBlock(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRepetitions)
        ->MinTime(kRepetitionSeconds)
        ->ComputeStatistics("min", fastestOf);
}

// Shows the aggregates and keeps each benchmark's fastest repetition, in microseconds, by its
// name ("BM_Name", or "BM_Name/512" for an argument).
class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    FastestRunReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                const std::string& args = run.run_name.args;
                fastest_[args.empty() ? run.run_name.function_name : run.run_name.function_name + "/" + args] =
                    run.GetAdjustedCPUTime();
            }
    }
    double fastest(const std::string& name) const
    {
        const auto found = fastest_.find(name);
        return found == fastest_.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
    }

private:
    std::map<std::string, double> fastest_;
};

// Runs the registered benchmarks interleaved, reporting only aggregates; arguments given on
// the command line come after those defaults and win. False for an unknown argument.
inline bool runInterleaved(int argc, char** argv, FastestRunReporter& reporter)
{
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char onlyAggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {interleave, onlyAggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

} // namespace quavera::bench
