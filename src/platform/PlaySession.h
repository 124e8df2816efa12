#pragma once
// What every front end does around one game: the input script and the trace
// file opened before the engine starts, the log routed into the trace for
// the session's length, the engine built with the standard systems, the
// level and scene loaded, and the trace's state folded into the exit status.
// The headless runner and the desktop window share it; it needs no window.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/headless/TraceFile.h"

namespace sd {

class Engine;
class ScriptPlayer;
class TraceSink;

// Exit statuses of a run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;   // an unexpected error
inline constexpr int kExitBadInput = 2;  // a malformed script, a scene or level that does not load

// What a session plays, whichever front end shows it.
struct PlayOptions {
  std::filesystem::path contentRoot;
  std::filesystem::path saveDir;  // empty: preferences stay in memory
  uint64_t seed = 1;
  std::string scene = "scene.json";  // content-relative
  std::string level;                 // content-relative template played on its own
  std::filesystem::path input;       // input script (empty: none)
  std::filesystem::path trace;       // trace file (empty: none)
};

// Loads what a run plays: the level played on its own (when given; checked
// as `validate` checks it) and the scene. False after one message on `err`
// naming the file, the JSON path and the reason.
bool LoadForPlay(Engine& engine, const std::string& scene, const std::string& level, std::ostream& err);

class PlaySession {
 public:
  explicit PlaySession(const PlayOptions& options);
  ~PlaySession();  // undoes the process-wide log and trace routing
  PlaySession(const PlaySession&) = delete;
  PlaySession& operator=(const PlaySession&) = delete;

  // Loads the input script and opens the trace file; false (bad input) after
  // one message on `err`.
  bool Open(std::ostream& err);
  // From here until the session ends the log goes into the trace (without a
  // trace file, into `otherSink` when given), problems to stderr and, when
  // asked, the other lines to stdout.
  void RouteLog(bool infoToStdout, TraceSink* otherSink = nullptr);
  // The engine with the standard systems and the trace's flush.
  std::unique_ptr<Engine> MakeEngine(bool headless) const;
  // LoadForPlay with the session's scene and level.
  bool Load(Engine& engine, std::ostream& err) const;
  // Closes the trace and ends the routing; a run whose trace is incomplete
  // has not done what it was asked, so `status` becomes a failure then.
  int Finish(int status);

  // The input script's player, or null without one.
  ScriptPlayer* player() const { return player_.get(); }

 private:
  void EndRouting();

  const PlayOptions& options_;
  std::unique_ptr<ScriptPlayer> player_;
  TraceFile trace_;
  bool routed_ = false;
};

}  // namespace sd
