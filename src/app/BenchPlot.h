#pragma once
// The frame times of `stackdash bench` as a PNG: one panel per level, the
// frame number along, milliseconds up, the median and 99th percentile marked
// and the worst frame named.

#include <filesystem>
#include <string>
#include <vector>

namespace app {

struct BenchResult;

// False (and `why`) when the picture cannot be written.
bool WriteFramePlot(const std::filesystem::path& file, const std::vector<BenchResult>& results, std::string* why);

}  // namespace app
