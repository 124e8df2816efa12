/*
 * Formats values as log text and passes finished lines to one process-wide sink. The Log templates
 * in the header pick a Format overload by the value's type, and every line ends in WriteLog, which
 * falls back to stderr when no sink is set.
 */
#include "platform/services/Log.h"

#include <cstdio>
#include <iostream>

#include "platform/scene/GameObject.h"

namespace sd {
namespace {
LogSink& Sink() {
  static LogSink sink;
  return sink;
}

// Shows at most `digits` significant digits and drops trailing zeros: with 7, 0.1f gives 0.1 and
// 12345678 gives 1.234568e+07.
std::string General(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}
}  // namespace

namespace logfmt {
std::string Format(bool v) { return v ? "True" : "False"; }
std::string Format(int v) { return std::to_string(v); }
std::string Format(long v) { return std::to_string(v); }
std::string Format(long long v) { return std::to_string(v); }
std::string Format(unsigned v) { return std::to_string(v); }
std::string Format(unsigned long v) { return std::to_string(v); }
std::string Format(float v) { return General(v, 7); }
std::string Format(double v) { return General(v, 7); }
std::string Format(std::string_view v) { return std::string(v); }
std::string Format(Vec2 v) { return ToString(v); }
std::string Format(Vec3 v) { return ToString(v); }
std::string Format(const Quat& q) { return ToString(math::ToEuler(q)); }
std::string Format(const Color& c) {
  return "RGBA(" + General(c.r, 3) + ", " + General(c.g, 3) + ", " + General(c.b, 3) + ", " + General(c.a, 3) + ")";
}
// Null is accepted here and for components, so callers can log a pointer without testing it.
std::string Format(const GameObject* o) { return o ? o->name() : "null"; }
std::string Format(const Component* c) { return c ? c->name() + " (" + c->typeName() + ")" : "null"; }
}  // namespace logfmt

void SetLogSink(LogSink sink) { Sink() = std::move(sink); }

void WriteLog(LogLevel level, const std::string& line) {
  // With a sink installed, it alone decides what is shown; nothing is also printed here.
  if (Sink()) {
    Sink()(level, line);
    return;
  }
  // No front end installed a sink (a unit test): warnings and errors still show.
  if (level != LogLevel::Info) std::cerr << (level == LogLevel::Warning ? "warning: " : "error: ") << line << "\n";
}

}  // namespace sd
