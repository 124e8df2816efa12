/*
 * Installs a log sink that copies lines to the trace and prints them according to the route's
 * flags.
 */
#include "platform/services/LogRouting.h"

#include <cstdio>
#include <string>

#include "platform/services/Log.h"
#include "platform/services/Trace.h"

namespace sd {

void RouteLog(const LogRoute& route) {
  // The route is captured by value, so the caller's object need not outlive this call.
  SetLogSink([route](LogLevel level, const std::string& line) {
    if (route.toTrace && TraceEnabled()) {
      if (level == LogLevel::Info)
        TraceEvent("log", {{"text", line}});
      else
        TraceEvent("log", {{"text", line}, {"level", level == LogLevel::Warning ? "warning" : "error"}});
    }
    if (level == LogLevel::Info) {
      if (route.infoToStdout) std::printf("%s\n", line.c_str());
    } else if (route.problemsToStderr) {
      std::fprintf(stderr, "%s: %s\n", level == LogLevel::Warning ? "warning" : "error", line.c_str());
    } else if (route.infoToStdout) {
      std::printf("%s: %s\n", level == LogLevel::Warning ? "warning" : "error", line.c_str());
    }
  });
}

void ResetLogRoute() { SetLogSink(nullptr); }

}  // namespace sd
