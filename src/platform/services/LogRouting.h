#pragma once
// Where the front ends send log lines. In every run with a trace each line
// becomes a "log" record ({"kind":"log","text":...}, warnings and errors add
// "level"); the desktop also prints every line to stdout, the headless run
// prints only warnings and errors (to stderr).

namespace sd {

struct LogRoute {
  bool toTrace = true;
  bool infoToStdout = false;     // desktop
  bool problemsToStderr = true;  // warnings and errors
};

// Sends log lines where `route` says, until ResetLogRoute.
void RouteLog(const LogRoute& route);
// Back to the default (warnings and errors to stderr).
void ResetLogRoute();

}  // namespace sd
