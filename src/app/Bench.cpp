/*
 * Plays each chosen level or scene several times without a window and reports how long it took.
 * RunBench turns the options into cases, RunCase plays one case and condenses its frame profiles
 * into medians, and the results are then printed as text or JSON and, if asked for, plotted. Every
 * run of a case uses the same seed and a fresh save folder, so the traces should be equal; a
 * fingerprint of each trace checks that. Nothing is printed to the output until all cases have
 * finished, and a run that fails ends the whole bench with its status.
 */
#include "app/Bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/BenchPlot.h"
#include "platform/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/services/Trace.h"

namespace app {
namespace fs = std::filesystem;

namespace {

// A fingerprint of the trace: FNV-1a over the lines a trace file would hold.
class TraceDigest : public sd::TraceSink {
 public:
  void Write(const sd::TraceRecord& record) override {
    Add(record.ToJson());
    // The line end is hashed too, so that the boundaries between records count towards the
    // fingerprint.
    Add("\n");
    ++records;
  }
  uint64_t digest = 0xcbf29ce484222325ull;
  size_t records = 0;

 private:
  void Add(const std::string& s) {
    // Read as unsigned char: a negative char would be sign-extended and flip the upper bits of the
    // digest as well.
    for (unsigned char c : s) {
      digest ^= c;
      digest *= 0x100000001b3ull;
    }
  }
};

struct Case {
  std::string name;
  std::string level;  // empty: the scene
  fs::path input;
};

// Takes a copy because it sorts. An even count gives the mean of the two middle values, so 1, 2,
// 3, 10 gives 2.5; an empty list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The process's peak resident memory so far, in MB (runs go one after the
// other, so this is the largest run's, start-up included).
double PeakMemoryMb() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // Linux reports KB
}

std::string Hex(uint64_t v) {
  // Sixteen hex digits and the terminating zero.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string Ms(double seconds, int decimals = 3) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f ms", decimals, seconds * 1e3);
  return buf;
}

// A fresh save folder per run, so every run starts from the same preferences.
class ScratchFolder {
 public:
  explicit ScratchFolder(int n) {
    // The process id keeps benches that run side by side apart, and the run number separates the
    // runs of one process. A folder left under the same name is removed first.
    path_ = fs::temp_directory_path() / ("stackdash-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n));
    std::error_code ec;
    fs::remove_all(path_, ec);
    fs::create_directories(path_, ec);
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Builds the list of what to play: the scene alone, the levels named, or every template in the
// levels folder. Sets ok to false only when that folder yields no level; otherwise it leaves ok as
// the caller set it.
std::vector<Case> CasesOf(const AppOptions& o, std::ostream& err, bool& ok) {
  std::vector<Case> cases;
  const BenchOptions& b = o.bench;
  auto scriptFor = [&](const std::string& level) {
    // A script given on the command line is used for every level; otherwise each level looks up
    // its own.
    return b.input.empty() ? FinishScriptFor(o.contentRoot, level) : b.input;
  };
  if (b.sceneOnly) {
    // An empty level stands for the scene itself. No finishing script is looked up here, so
    // without a given input the case has none.
    cases.push_back({fs::path(o.scene).stem().string(), "", b.input});
    return cases;
  }
  std::vector<std::string> levels = b.levels;
  if (levels.empty()) {
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception and ends in the message below.
    for (const auto& e : fs::directory_iterator(o.contentRoot / "levels", ec))
      if (e.is_regular_file() && e.path().extension() == ".json")
        levels.push_back("levels/" + e.path().filename().string());
    // Directory order is unspecified; sorting keeps reports comparable. It is text order, so
    // level10 comes before level2.
    std::sort(levels.begin(), levels.end());
    if (levels.empty()) {
      err << "stackdash bench: no levels in " << (o.contentRoot / "levels").string() << "\n";
      ok = false;
    }
  }
  for (const auto& l : levels) cases.push_back({fs::path(l).stem().string(), l, scriptFor(l)});
  return cases;
}

// Fills r from b.runs runs, of which there must be at least one, since profiles[0] is read below.
// On a failed run it returns that status at once and r is left half filled.
int RunCase(const AppOptions& o, const Case& c, BenchResult& r, std::ostream& err) {
  const BenchOptions& b = o.bench;
  r.name = c.name;
  r.level = c.level;
  r.input = c.input;
  r.runs = b.runs;
  // Sized once before the loop, because each run is handed a pointer to its own element.
  std::vector<sd::FrameProfile> profiles(static_cast<size_t>(b.runs));
  for (int run = 0; run < b.runs; ++run) {
    ScratchFolder save(run);
    TraceDigest digest;
    sd::HeadlessOptions h;
    h.contentRoot = o.contentRoot;
    h.saveDir = save.path();
    h.seed = o.seed;
    h.scene = o.scene;
    h.level = c.level;
    h.input = c.input;
    // A frame count takes precedence over the length in seconds.
    if (b.frames)
      h.frames = b.frames;
    else
      h.seconds = b.seconds;
    h.profile = &profiles[static_cast<size_t>(run)];
    h.traceSink = &digest;
    if (const int status = sd::RunHeadless(h, err); status != sd::kExitOk) {
      err << "stackdash bench: " << c.name << " stopped (exit status " << status << ")\n";
      return status;
    }
    // The first run is the reference. Later runs can only clear sameEveryRun, so one that differs
    // is not hidden by a following one that matches.
    if (run == 0) {
      r.traceDigest = digest.digest;
      r.traceRecords = digest.records;
    } else if (digest.digest != r.traceDigest || digest.records != r.traceRecords) {
      r.sameEveryRun = false;
    }
  }

  auto medianOf = [&](auto field) {
    std::vector<double> v;
    v.reserve(profiles.size());
    for (const auto& p : profiles) v.push_back(field(p));
    return Median(std::move(v));
  };
  r.wall = medianOf([](const sd::FrameProfile& p) { return p.totalSeconds; });
  r.startup = medianOf([](const sd::FrameProfile& p) { return p.startupSeconds; });
  // Sums the frames within each run and then takes the median of the sums, which need not equal
  // the sum of the per-frame medians below.
  r.framesWall = medianOf([](const sd::FrameProfile& p) {
    double s = 0;
    for (double f : p.frameSeconds) s += f;
    return s;
  });
  for (int ph = 0; ph < sd::FrameProfile::kPhaseCount; ++ph)
    r.phases[ph] = medianOf([ph](const sd::FrameProfile& p) { return p.phaseSeconds[ph]; });

  size_t frames = profiles[0].frameSeconds.size();
  // Cuts all runs to the shortest, so that each frame index below exists in every profile.
  for (const auto& p : profiles) frames = std::min(frames, p.frameSeconds.size());
  r.frames = static_cast<int64_t>(frames);
  r.gameSeconds = medianOf([](const sd::FrameProfile& p) { return p.gameSeconds; });
  r.frameSeconds.resize(frames);
  std::vector<double> column(profiles.size());
  for (size_t f = 0; f < frames; ++f) {
    // Takes the median of the same frame across the runs, which drops a hiccup that hit only one
    // of them: 4, 30 and 5 ms give 5 ms. This makes sense only because equal seeds and input make
    // frame f the same moment of the game in each run.
    for (size_t i = 0; i < profiles.size(); ++i) column[i] = profiles[i].frameSeconds[f];
    r.frameSeconds[f] = Median(column);
  }
  // Sorts a copy: frameSeconds has to stay in playing order for worstFrame and for anything that
  // shows frames over time.
  std::vector<double> sorted = r.frameSeconds;
  std::sort(sorted.begin(), sorted.end());
  r.median = Percentile(sorted, 0.5);
  r.p95 = Percentile(sorted, 0.95);
  r.p99 = Percentile(sorted, 0.99);
  if (!r.frameSeconds.empty()) {
    const auto worst = std::max_element(r.frameSeconds.begin(), r.frameSeconds.end());
    r.worst = *worst;
    // Counted from 0; among equal worst frames max_element gives the first.
    r.worstFrame = worst - r.frameSeconds.begin();
  }
  r.peakMemoryMb = PeakMemoryMb();
  return sd::kExitOk;
}

void PrintText(const std::vector<BenchResult>& results, const AppOptions& o, std::ostream& out) {
  char line[512];
  for (const BenchResult& r : results) {
    // Names and paths go straight to the stream, as their length is open; the fixed buffer holds
    // only formatted numbers and short labels.
    out << r.name << " (" << (r.level.empty() ? o.scene : r.level) << ", script "
        << (r.input.empty() ? std::string("none") : r.input.filename().string()) << ", seed " << o.seed << ", "
        << r.frames << " frames = " << r.gameSeconds << " s of game, " << r.runs << " runs, medians)\n";
    std::snprintf(line, sizeof line, "  wall      %s launch to exit = %.0f x real time (start-up %s, frames %s)\n",
                  Ms(r.wall, 1).c_str(), r.realTimeMultiple(), Ms(r.startup, 1).c_str(), Ms(r.framesWall, 1).c_str());
    out << line;
    std::snprintf(line, sizeof line, "  frame     median %s, 95th %s, 99th %s, worst %s at frame %lld\n",
                  Ms(r.median).c_str(), Ms(r.p95).c_str(), Ms(r.p99).c_str(), Ms(r.worst).c_str(),
                  static_cast<long long>(r.worstFrame));
    out << line;
    double sum = 0;
    for (double p : r.phases) sum += p;
    out << "  per frame";
    for (int ph = 0; ph < sd::FrameProfile::kPhaseCount; ++ph) {
      // phases holds seconds for a whole run, hence the division. With no frames it shows 0, and
      // the share below is likewise guarded against a zero sum.
      const double perFrame = r.frames ? r.phases[ph] / static_cast<double>(r.frames) : 0;
      std::snprintf(line, sizeof line, "%s %s %.4f ms (%.0f%%)", ph ? "," : "", sd::FrameProfile::PhaseName(ph),
                    perFrame * 1e3, sum > 0 ? 100 * r.phases[ph] / sum : 0.0);
      out << line;
    }
    std::snprintf(line, sizeof line, "\n  memory    peak %.1f MB (the process, so far)", r.peakMemoryMb);
    out << line;
    out << "\n  trace     " << r.traceRecords << " records, fingerprint " << Hex(r.traceDigest)
        << (r.sameEveryRun ? " (the same in every run)" : " (DIFFERS between runs)") << "\n";
  }
}

void PrintJson(const std::vector<BenchResult>& results, const AppOptions& o, std::ostream& out) {
  nlohmann::json list = nlohmann::json::array();
  for (const BenchResult& r : results) {
    nlohmann::json phases = nlohmann::json::object();
    // Unlike the text report, these are totals for the whole run in milliseconds, not per frame.
    for (int ph = 0; ph < sd::FrameProfile::kPhaseCount; ++ph)
      phases[sd::FrameProfile::PhaseName(ph)] = r.phases[ph] * 1e3;
    // Results hold seconds, so every field ending in Ms is multiplied by 1000 here. The
    // fingerprint is written as a hex string because many JSON readers keep numbers as doubles,
    // which cannot hold all 64-bit values.
    list.push_back(
        {{"name", r.name},
         {"level", r.level},
         {"scene", o.scene},
         {"input", r.input.string()},
         {"seed", o.seed},
         {"runs", r.runs},
         {"frames", r.frames},
         {"gameSeconds", r.gameSeconds},
         {"wallMs", r.wall * 1e3},
         {"startupMs", r.startup * 1e3},
         {"framesMs", r.framesWall * 1e3},
         {"realTimeMultiple", r.realTimeMultiple()},
         {"frameMs",
          {{"median", r.median * 1e3},
           {"p95", r.p95 * 1e3},
           {"p99", r.p99 * 1e3},
           {"worst", r.worst * 1e3},
           {"worstFrame", r.worstFrame}}},
         {"phaseMs", phases},
         {"peakMemoryMB", r.peakMemoryMb},
         {"trace",
          {{"records", r.traceRecords}, {"fingerprint", Hex(r.traceDigest)}, {"sameEveryRun", r.sameEveryRun}}}});
  }
  out << nlohmann::json{{"levels", list}}.dump(2) << "\n";
}

}  // namespace

// Nearest-rank percentile; the input must be in ascending order. The result is a value from the
// list, never one between two: with 10 values, q 0.5 has rank 5 and gives index 4, and q 0.95 has
// rank 9.5, rounded up to 10, and gives index 9. A q outside 0 to 1 is clamped, and an empty list
// gives 0.
double Percentile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size()));
  const size_t i = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
  return sorted[std::min(i, sorted.size() - 1)];
}

// For levels/level1.json it looks for level1_finish.json, first in the tests folder beside the
// content folder and then in the source tree. If neither has it, the path returned is empty and
// the report shows the script as none.
fs::path FinishScriptFor(const fs::path& contentRoot, const std::string& level) {
  const std::string file = fs::path(level).stem().string() + "_finish.json";
  std::error_code ec;
  for (const fs::path& dir :
       {contentRoot.parent_path() / "tests" / "levels", fs::path(STACKDASH_SOURCE_DIR) / "tests" / "levels"})
    if (fs::is_regular_file(dir / file, ec)) return dir / file;
  return {};
}

int RunBench(const AppOptions& o, std::ostream& out, std::ostream& err) {
  bool ok = true;
  const std::vector<Case> cases = CasesOf(o, err, ok);
  if (!ok) return sd::kExitBadInput;
  std::vector<BenchResult> results;
  for (const Case& c : cases) {
    BenchResult r;
    if (const int status = RunCase(o, c, r, err); status != sd::kExitOk) return status;
    results.push_back(std::move(r));
  }
  if (o.bench.json)
    PrintJson(results, o, out);
  else
    PrintText(results, o, out);
  // The report is already written by now, so a plot that fails changes only the exit status.
  if (!o.bench.plot.empty()) {
    std::string why;
    if (!WriteFramePlot(o.bench.plot, results, &why)) {
      err << "stackdash bench: " << o.bench.plot.string() << ": " << why << "\n";
      return sd::kExitBadInput;
    }
  }
  // Differing runs still get their full report; they show up as a message and a failing exit
  // status at the end.
  bool same = true;
  for (const BenchResult& r : results) same = same && r.sameEveryRun;
  if (!same) err << "stackdash bench: runs with one seed played different games\n";
  return same ? sd::kExitOk : sd::kExitFailure;
}

}  // namespace app
