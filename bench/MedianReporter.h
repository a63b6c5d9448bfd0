// A console reporter that also keeps, per benchmark function, its median
// run (or its only run without repetitions), so that a benchmark's main can
// print ratios against its anchor after RunSpecifiedBenchmarks.

#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const std::string& name = run.run_name.function_name;
            if (median || (run.run_type == Run::RT_Iteration && !mTimes.count(name))) {
                mTimes[name] = run.GetAdjustedRealTime();
                auto rate = run.counters.find("items_per_second");
                if (rate != run.counters.end())
                    mRates[name] = rate->second;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median real time in the benchmark's unit, 0 when it did not run.
    double Time(const std::string& name) const { return Find(mTimes, name); }
    // The median items per second, 0 when not counted.
    double Rate(const std::string& name) const { return Find(mRates, name); }

private:
    static double Find(const std::map<std::string, double>& values, const std::string& name)
    {
        auto it = values.find(name);
        return it == values.end() ? 0 : it->second;
    }

    std::map<std::string, double> mTimes;
    std::map<std::string, double> mRates;
};

// Prints "<label> time ratio: x" for two benchmarks' medians; nothing when
// either did not run.
inline void PrintTimeRatio(const MedianReporter& reporter, const char* label, const char* ours, const char* anchor)
{
    double ourTime = reporter.Time(ours);
    double anchorTime = reporter.Time(anchor);
    if (ourTime > 0 && anchorTime > 0)
        std::printf("%s time ratio: %.2f\n", label, ourTime / anchorTime);
}
