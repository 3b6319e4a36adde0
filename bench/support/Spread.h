#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// A figure measured several times: its median, which a verdict uses, and its spread, which
// tells how far one run on a busy machine could have strayed.
struct Spread
{
    double median = 0;
    double min = 0;
    double max = 0;
    int runs = 0;
};

// Each benchmark's verdict stands on the median of at least this many runs.
inline constexpr int SpreadRuns = 5;

inline Spread spreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    s.runs = int(n);
    return s;
}

// "1.02 (0.99-1.05 over 5 runs)": the figures in printf's format, which may carry a unit.
inline std::string shown(const Spread &s, const char *format = "%.2f")
{
    char median[32], min[32], max[32], all[128];
    std::snprintf(median, sizeof median, format, s.median);
    std::snprintf(min, sizeof min, format, s.min);
    std::snprintf(max, sizeof max, format, s.max);
    std::snprintf(all, sizeof all, "%s (%s-%s over %d runs)", median, min, max, s.runs);
    return all;
}
