// Medians, percentiles and their printing for the benchmarks, with the
// machine's load they were taken under.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace sonvara::bench {

// The nearest-rank percentile `fraction` (0..1) of `values`: the smallest value
// with at least that fraction of them at or below it; none when empty. The one
// rule every benchmark reports by.
inline std::optional<double> Percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

inline std::optional<double> Median(const std::vector<double>& values) { return Percentile(values, 0.5); }

inline std::string Format(std::optional<double> value, const char* format = "%.1f")
{
    if (!value) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

inline std::string FormatRatio(std::optional<double> value, std::optional<double> reference)
{
    if (!value || !reference || *reference <= 0) return "-";
    return Format(*value / *reference, "%.2fx");
}

// The load average `when` ("at start", "at end"), beside the figures it may explain.
inline void PrintLoad(const char* when)
{
    double load[3] = {};
    if (::getloadavg(load, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

}  // namespace sonvara::bench
